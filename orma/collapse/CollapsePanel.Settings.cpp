/*
 * Stores a panel's collapsed state as 1 or 0 in the settings and reads it back. Both directions
 * take the key from IniPfad, which builds it once and keeps it until SetAutoSaveByName changes the
 * name, and the file from RequiredPlace, which throws when there is no settings place. On a form
 * being designed nothing is read or written.
 */
#include "orma/collapse/CollapsePanel.h"

#include "orma/platform/RegIniFile.h"
#include "orma/platform/SettingsPlace.h"

#include <QGuiApplication>

namespace orma {

namespace {

constexpr char kCollapsePanelsKey[] = "CollapsePanels";

// The place, for an explicit read or write: without one nothing may be touched.
const TSettingsPlace& RequiredPlace() {
    const std::optional<TSettingsPlace>& place = SettingsPlace();
    if (!place)
        throw ERegistryError(NoSettingsPlaceMessage());
    return *place;
}

// The class name as the program names it, without namespaces.
QString PlainClassName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.section(QStringLiteral("::"), -1);
}

} // namespace

void TCollapsePanel::SetAutoSaveByName(const QString& value) {
    if (fAutoSaveByName == value)
        return;
    fAutoSaveByName = value;
    fIniPfad.clear();
}

QString TCollapsePanel::IniPfad() {
    if (!fIniPfad.isEmpty())
        return fIniPfad;
    const std::optional<TSettingsPlace>& place = SettingsPlace();
    const QString key = (place ? *place : OrmaSoftwareSettingsPlace()).keyPath;
    // The parts are joined with backslashes below, so one trailing backslash of the key is cut to
    // avoid a doubled one.
    QStringList parts{key.endsWith(u'\\') ? key.chopped(1) : key, QGuiApplication::applicationDisplayName(),
                      QString::fromLatin1(kCollapsePanelsKey)};
    const QString name = fAutoSaveByName.trimmed();
    if (!name.isEmpty()) {
        parts << name;
    } else {
        const QWidget* form = window();
        // A panel Panel1 in a window of class TMainForm gives TMainFormPanel1; renaming the panel
        // later does not alter a path already built.
        parts << (form == this ? PlainClassName(this) : PlainClassName(form)) + objectName();
    }
    fIniPfad = parts.join(QLatin1Char('\\'));
    return fIniPfad;
}

void TCollapsePanel::WriteEinstellungen() {
    if (fDesignMode)
        return;
    TRegIniFile reg(IniPfad(), RequiredPlace().file);
    reg.WriteString(QString(), QString(), fCollapsed ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCollapsePanel::LoadEinstellungen() {
    if (fDesignMode)
        return;
    TRegIniFile reg(IniPfad(), RequiredPlace().file);
    const int current = fCollapsed ? 1 : 0;
    bool ok = false;
    int value = reg.ReadString(QString(), QString(), QString()).trimmed().toInt(&ok);
    // Text that is no whole number keeps the present state; any number but 0 collapses, so 2
    // counts like 1.
    if (!ok)
        value = current;
    SetCollapse(value != 0);
}

// ---- scaler

} // namespace orma
