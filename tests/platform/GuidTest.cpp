/*
 * Checks the form of a GUID text, 32 upper-case hexadecimal digits with 4 hyphens and 2 braces
 * making 38 characters, and that two calls differ.
 */
#include "orma/platform/Guid.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orma {
namespace {

TEST(Guid, IsNewUpperCaseAndBraced) {
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString a = NewGuidText();
    const QString b = NewGuidText();
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace orma
