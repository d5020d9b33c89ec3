#include "orma/crypto/ov_Password_Tools.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Without an edit nothing happens: no exception, and the mask reaches no other widget through the
// application's style sheet.
TEST(PasswordEdit, NoEditChangesNothing) {
    QLineEdit other;
    other.setEchoMode(QLineEdit::Password);
    other.setText(QStringLiteral("abc"));
    other.ensurePolished();
    const QString shown = other.displayText();
    const QString appStyleSheet = qApp->styleSheet();
    EXPECT_NO_THROW(TPasswordTools::RegisterPasswordEdit(nullptr));
    EXPECT_EQ(qApp->styleSheet(), appStyleSheet);
    EXPECT_EQ(other.displayText(), shown);
}

// What is there and what is typed afterwards shows as one asterisk a character; the text itself, the
// edit's own style sheet and a second registration change nothing else.
TEST(PasswordEdit, EveryCharacterShowsAsAnAsterisk) {
    QLineEdit edit;
    edit.setStyleSheet(QStringLiteral("QLineEdit { color: navy; }"));
    edit.setText(QString::fromUtf8("geheim€"));
    TPasswordTools::RegisterPasswordEdit(&edit);
    TPasswordTools::RegisterPasswordEdit(&edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit.displayText(), QStringLiteral("*******"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("geheim€"));

    edit.setCursorPosition(edit.text().size());
    QTest::keyClicks(&edit, QStringLiteral("Xy 9"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("geheim€Xy 9"));
    EXPECT_EQ(edit.displayText(), QString(11, QLatin1Char('*')));

    EXPECT_TRUE(edit.styleSheet().startsWith(QStringLiteral("QLineEdit { color: navy; }")));
    EXPECT_EQ(edit.styleSheet().count(QStringLiteral("lineedit-password-character")), 1);
}

} // namespace
} // namespace orma
