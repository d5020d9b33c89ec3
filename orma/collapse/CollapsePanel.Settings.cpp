#include "orma/collapse/CollapsePanel.h"

#include "orma/platform/RegIniFile.h"

#include <QGuiApplication>

namespace orma {

namespace {

constexpr char kCollapsePanelsKey[] = "CollapsePanels";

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
    QStringList parts{QStringLiteral("Software\\ORMA Software"), QGuiApplication::applicationDisplayName(),
                      QString::fromLatin1(kCollapsePanelsKey)};
    const QString name = fAutoSaveByName.trimmed();
    if (!name.isEmpty()) {
        parts << name;
    } else {
        const QWidget* form = window();
        parts << (form == this ? PlainClassName(this) : PlainClassName(form)) + objectName();
    }
    fIniPfad = parts.join(QLatin1Char('\\'));
    return fIniPfad;
}

void TCollapsePanel::WriteEinstellungen() {
    if (fDesignMode)
        return;
    TRegIniFile reg(IniPfad());
    reg.WriteString(QString(), QString(), fCollapsed ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCollapsePanel::LoadEinstellungen() {
    if (fDesignMode)
        return;
    TRegIniFile reg(IniPfad());
    const int current = fCollapsed ? 1 : 0;
    bool ok = false;
    int value = reg.ReadString(QString(), QString(), QString()).trimmed().toInt(&ok);
    if (!ok)
        value = current;
    SetCollapse(value != 0);
}

// ---- scaler

} // namespace orma
