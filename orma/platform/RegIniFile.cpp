/*
 * Maps ini-style sections and value names onto the slash-separated keys of one QSettings object,
 * opened in the constructor and held for the view's life. Reading or writing a value first builds
 * the full key, which rejects names the store cannot hold, then checks the store's status, and
 * then touches the store. Changes are synced at once, so a failure to save surfaces as an
 * ERegistryError from the call that made the change. Integers travel through the string methods as
 * decimal text.
 */
#include "orma/platform/RegIniFile.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

namespace orma {
namespace {

// A backslash-separated key path as settings groups; empty parts (a trailing backslash) drop out.
QString GroupPath(const QString& keyPath) {
    return keyPath.split(u'\\', Qt::SkipEmptyParts).join(u'/');
}

QString JoinGroups(const QString& first, const QString& second) {
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + u'/' + second;
}

std::unique_ptr<QSettings> OpenStore(const QString& storeFile) {
    if (!storeFile.isEmpty())
        return std::make_unique<QSettings>(storeFile, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + QStringLiteral("/ORMA Software/registry.ini"),
                                       QSettings::IniFormat);
#endif
}

QString StatusText(QSettings::Status status) {
    // Called just for a status other than NoError, so whatever is not a format error is an access
    // error.
    return status == QSettings::FormatError ? QStringLiteral("Ungültiges Format")
                                            : QStringLiteral("Zugriff verweigert");
}

} // namespace

ERegistryError::ERegistryError(const QString& message) : std::runtime_error(message.toStdString()) {}

TRegIniFile::TRegIniFile(const QString& keyPath, const QString& storeFile)
    : fGroup(GroupPath(keyPath)), fSettings(OpenStore(storeFile)) {}

TRegIniFile::~TRegIniFile() = default;

QString TRegIniFile::StoreLocation() const {
    return fSettings->fileName();
}

QString TRegIniFile::SettingsKey(const QString& section, const QString& ident) const {
    // The store separates levels with slashes, so a value name holding one could not be kept.
    if (ident.contains(u'/') || ident.contains(u'\\'))
        throw ERegistryError(QStringLiteral("Ungültiger Wertname \"%1\"").arg(ident));
    // An empty ident and the literal ident "Default" therefore share one entry.
    const QString name = ident.isEmpty() ? QString::fromUtf16(kDefaultValueName) : ident;
    // With the key path "Software\ORMA Software\", section "CollapsePanels\Panel1" and an empty
    // ident this gives "Software/ORMA Software/CollapsePanels/Panel1/Default".
    return JoinGroups(JoinGroups(fGroup, GroupPath(section)), name);
}

void TRegIniFile::CheckReadable() const {
    if (fSettings->status() != QSettings::NoError)
        throw ERegistryError(StatusText(fSettings->status()) + QStringLiteral(": ") + StoreLocation());
}

void TRegIniFile::Commit(const QString& what) {
    // With an INI file, setValue() and remove() change the store in memory; sync() writes it out
    // now and updates the status tested next.
    fSettings->sync();
    if (fSettings->status() != QSettings::NoError)
        throw ERegistryError(QStringLiteral("%1 nicht möglich (%2): %3")
                                 .arg(what, StatusText(fSettings->status()), StoreLocation()));
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& defaultValue) const {
    const QString key = SettingsKey(section, ident);
    CheckReadable();
    const QVariant value = fSettings->value(key);
    // A stored empty text is valid and is returned as such; the default stands in for a missing
    // entry alone.
    return value.isValid() ? value.toString() : defaultValue;
}

int TRegIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
    bool ok = false;
    // The empty default makes a missing value fail in toInt() just like text that is no integer:
    // "12" gives 12, while "1.5" or no entry gives defaultValue.
    const int value = ReadString(section, ident, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TRegIniFile::ValueExists(const QString& section, const QString& ident) const {
    const QString key = SettingsKey(section, ident);
    CheckReadable();
    return fSettings->contains(key);
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    const QString key = SettingsKey(section, ident);
    // Writing into a store that could not be read would replace the values it holds.
    CheckReadable();
    fSettings->setValue(key, value);
    Commit(QStringLiteral("Schreiben von \"%1\"").arg(key));
}

void TRegIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TRegIniFile::DeleteKey(const QString& section, const QString& ident) {
    const QString key = SettingsKey(section, ident);
    CheckReadable();
    fSettings->remove(key);
    Commit(QStringLiteral("Löschen von \"%1\"").arg(key));
}

void TRegIniFile::EraseSection(const QString& section) {
    // An empty section yields the key path itself; remove() takes the group with everything below
    // it, nested subkeys included.
    const QString group = JoinGroups(fGroup, GroupPath(section));
    CheckReadable();
    fSettings->remove(group);
    Commit(QStringLiteral("Löschen von \"%1\"").arg(group));
}

} // namespace orma
