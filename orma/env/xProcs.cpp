#include "orma/env/xProcs.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>

namespace orma {

void AssignSystemMenuFont(QFont& font) {
    // The toolkit keeps the system's menu font for QMenu and follows the system when it changes;
    // where the system names none, QApplication answers the application font.
    QFont menuFont = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::font("QMenu")
                                                                               : QGuiApplication::font();
    // Like a font made from a native description: every property is given, none inherited.
    menuFont.setResolveMask(QFont::AllPropertiesResolved);
    font = menuFont;
}

QString SystemMenuFontName() {
    QFont font;
    AssignSystemMenuFont(font);
    return font.family();
}

void InitializeXProcs() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    std::srand(static_cast<unsigned>(ticks ^ (ticks >> 32)));
}

std::vector<TModuleStep> XProcsModules() {
    return {{QStringLiteral("xProcs"), InitializeXProcs, {}}};
}

} // namespace orma
