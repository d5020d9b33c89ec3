/*
 * Redirects requests for an absent font family through Qt's substitution table.
 */
#include "orma/platform/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringLiteral>

namespace orma {

void SubstituteMissingFonts() {
    const QString designed = QStringLiteral("Segoe UI");
    // The font database can be queried only once a QGuiApplication exists.
    if (!QFontDatabase::hasFamily(designed))
        QFont::insertSubstitution(designed, QStringLiteral("Open Sans"));
}

} // namespace orma
