#pragma once
// Whether and where the library's controls keep what they remember per user: the class scalers'
// percents (section "Scaling" of the key) and the collapse panels' states (AutoSave, AutoLoad,
// WriteEinstellungen, LoadEinstellungen, below the key's "<application title>\CollapsePanels").
//
// Nothing is read or written until the application names a place: a program that uses the controls
// leaves the user's configuration alone unless it asks, and then chooses the key and the file.
//
//     orma::SetSettingsPlace(orma::TSettingsPlace{
//         QStringLiteral("Software\\My Company\\My Program\\"),
//         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
//         QStringLiteral("/controls.ini")});
//
// The program of this repository asks for the place the toolkit's program used (OrmaSoftwareSettingsPlace).
#include <QString>
#include <optional>

namespace orma {

// A settings place: the key and the file that holds it.
struct TSettingsPlace {
    // Backslash-separated, below the current user's root, such as "Software\My Company\My Program\".
    QString keyPath;
    // The INI file that holds the key; empty for the platform's store (the registry under
    // HKEY_CURRENT_USER on Windows, "ORMA Software/registry.ini" in the user's config folder elsewhere).
    QString file;
};

// The program's place: "Software\ORMA Software\" in the platform's store.
[[nodiscard]] TSettingsPlace OrmaSoftwareSettingsPlace();

// Names the place (std::nullopt: none, the start). It holds for the process until it is named again.
void SetSettingsPlace(std::optional<TSettingsPlace> place);
[[nodiscard]] const std::optional<TSettingsPlace>& SettingsPlace();

// The German message of an explicit read or write while no place is named (ERegistryError's text).
[[nodiscard]] QString NoSettingsPlaceMessage();

} // namespace orma
