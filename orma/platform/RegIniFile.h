#pragma once
// Per-user settings as an ini-style view of a registry key: a key path, sections as its subkeys,
// values as text, integers as their decimal text.
//
// On Windows the view opens the real key under HKEY_CURRENT_USER. Elsewhere the same key paths are
// kept in the INI file "ORMA Software/registry.ini" under the user's config folder, so that a user's
// values survive and are easy to inspect. Writes go through a temporary file and a rename.
//
// Open one view per use (it reads the store when made) and let it go right after:
//     TRegIniFile reg(QString::fromUtf16(kOrmaSoftwareKey));
//     int percent = reg.ReadInteger(u"Scaling"_s, valueName, -1);
//     reg.WriteInteger(u"CollapsePanels\\Panel1"_s, QString(), 1);   // the key's unnamed value
#include <QSettings>
#include <QString>
#include <memory>
#include <stdexcept>

namespace orma {

// The program's own key under the current user.
inline constexpr char16_t kOrmaSoftwareKey[] = u"Software\\ORMA Software\\";

// A store that cannot be read or written, or a name the store cannot hold.
class ERegistryError : public std::runtime_error {
public:
    explicit ERegistryError(const QString& message);
    [[nodiscard]] QString Message() const { return QString::fromUtf8(what()); }
};

// An ini-style view of one key of the current user's settings store.
class TRegIniFile {
public:
    // keyPath: backslash-separated, relative to the current user's root ("Software\ORMA Software\").
    // storeFile: an INI file of the application's choosing that holds the key instead of the platform's
    // store (empty: the platform's store, as above).
    explicit TRegIniFile(const QString& keyPath, const QString& storeFile = QString());
    ~TRegIniFile();
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    // A section is a subkey of the key path and may itself hold backslashes (nested subkeys); an
    // empty section is the key itself. An empty ident is the key's unnamed default value.
    // Reads give the default for a missing section or value; writes create the section.
    // All of them raise ERegistryError for a store that cannot be read or written.
    [[nodiscard]] QString ReadString(const QString& section, const QString& ident,
                                     const QString& defaultValue) const;
    // Text that is not a decimal integer also gives the default.
    [[nodiscard]] int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    [[nodiscard]] bool ValueExists(const QString& section, const QString& ident) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void DeleteKey(const QString& section, const QString& ident);
    void EraseSection(const QString& section);

    // The fixed name under which the unnamed default value of a key is kept.
    static constexpr char16_t kDefaultValueName[] = u"Default";

    // Where the store lives: the INI file's path, or the registry key's full name on Windows.
    [[nodiscard]] QString StoreLocation() const;

private:
    [[nodiscard]] QString SettingsKey(const QString& section, const QString& ident) const;
    void CheckReadable() const;
    void Commit(const QString& what);

    QString fGroup; // the key path as settings groups ("Software/ORMA Software")
    std::unique_ptr<QSettings> fSettings;
};

} // namespace orma
