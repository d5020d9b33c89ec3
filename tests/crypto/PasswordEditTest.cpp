/*
 * Registers a real line edit and a null pointer for password entry. Masking must change only what
 * is shown: the stored text and the edit's own style rules stay.
 */
#include "orma/crypto/ov_Password_Tools.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace orma {
namespace {

TEST(PasswordEdit, NoEditDoesNothing) {
    TPasswordTools::RegisterPasswordEdit(nullptr);
}

TEST(PasswordEdit, EveryCharacterShowsAsAnAsterisk) {
    QLineEdit edit;
    edit.setStyleSheet(QStringLiteral("QLineEdit { color: navy; }"));
    edit.setText(QString::fromUtf8("geheim€"));
    TPasswordTools::RegisterPasswordEdit(&edit);
    // Registering twice must not append the style rule again, hence the count of 1 below.
    TPasswordTools::RegisterPasswordEdit(&edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit.displayText(), QStringLiteral("*******"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("geheim€"));
    EXPECT_TRUE(edit.styleSheet().startsWith(QStringLiteral("QLineEdit { color: navy; }")));
    EXPECT_EQ(edit.styleSheet().count(QStringLiteral("lineedit-password-character")), 1);
}

} // namespace
} // namespace orma
