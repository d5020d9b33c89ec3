/*
 * Builds GUID text from Qt's random UUIDs.
 */
#include "orma/platform/Guid.h"

#include <QUuid>

namespace orma {

QString NewGuidText() {
    // QUuid writes hex digits in lower case, hence toUpper.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace orma
