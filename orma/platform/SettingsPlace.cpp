/*
 * Keeps one settings place for the whole process, empty until SetSettingsPlace names one; the
 * setter and the readers share the same object.
 */
#include "orma/platform/SettingsPlace.h"

#include "orma/platform/RegIniFile.h"

#include <utility>

namespace orma {
namespace {

std::optional<TSettingsPlace>& Place() {
    // Created on the first call, so it can be used while other static objects are still being
    // constructed.
    static std::optional<TSettingsPlace> place;
    return place;
}

} // namespace

TSettingsPlace OrmaSoftwareSettingsPlace() {
    return {QString::fromUtf16(kOrmaSoftwareKey), QString()};
}

void SetSettingsPlace(std::optional<TSettingsPlace> place) {
    Place() = std::move(place);
}

const std::optional<TSettingsPlace>& SettingsPlace() {
    return Place();
}

QString NoSettingsPlaceMessage() {
    return QStringLiteral(
        "Die Einstellungen der Steuerelemente werden nirgends gespeichert: Die Anwendung hat "
        "dafür keinen Ort gewählt (SetSettingsPlace).");
}

} // namespace orma
