// The main window for keyboard and screen-reader users: what Qt's accessibility interface reports of
// it, the sign-in started from the keyboard alone, and the tenant copied with the usual keys.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/support/WaitFor.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Gives each test a window that is exposed and active, since keyboard focus and shortcuts depend
// on the active window. A failed wait in SetUp is fatal, and the test body is then skipped.
class MainFormAccess : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm55::Create();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    [[nodiscard]] static QAccessibleInterface* Accessible(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }
    // Before the form, whose authenticator keeps the last window until it goes.
    test::TBrowserLog log;
    // The factory is given the log, so the log is declared first and outlives it; members are
    // destroyed in reverse order.
    test::TRecordingBrowserFactory windows{log};
    std::unique_ptr<TForm55> form;
};

TEST_F(MainFormAccess, TheTreeNamesEveryPartAsTheQtWidgetOfItsKindWould) {
    QAccessibleInterface* label = Accessible(form->AutoSizeLabel1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), form->AutoSizeLabel1->Caption());

    QAccessibleInterface* tenant = Accessible(form->Edit1);
    EXPECT_EQ(tenant->role(), QAccessible::EditableText);
    // An edit field has no caption of its own, so its accessible name has to be given to it;
    // without one a screen reader could announce only an unnamed field.
    EXPECT_EQ(tenant->text(QAccessible::Name), QStringLiteral("Mandanten-ID"));
    EXPECT_TRUE(
        tenant->text(QAccessible::Description).contains(QStringLiteral("Mandanten-ID Ihrer Organisation")));
    EXPECT_TRUE(tenant->state().focusable);

    QAccessibleInterface* button = Accessible(form->JvBitmapButton1);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Bei Microsoft anmelden"));
    EXPECT_TRUE(button->text(QAccessible::Description).contains(QStringLiteral("Anmeldefenster")));
    EXPECT_FALSE(button->state().focusable) << "the button stays out of the Tab chain";
    ASSERT_NE(button->actionInterface(), nullptr);
    // The key binding is compared in the platform's native spelling, because the text for Alt+B
    // can differ between systems.
    EXPECT_EQ(button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QKeySequence(Qt::ALT | Qt::Key_B).toString(QKeySequence::NativeText)});

    for (Tov_Band* band : {form->ov_Band2, form->ov_Band1, form->ov_Band68})
        EXPECT_EQ(Accessible(band)->role(), QAccessible::Pane) << band->objectName().toStdString();
    // The tree goes down from the window to the controls in it.
    QAccessibleInterface* window = Accessible(form.get());
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("ORMA Admin Consent"));
    // indexOfChild gives -1 for an interface that is not a direct child, so 0 or more proves the
    // parent link. The label is looked up in the band and not in the window, as it sits one level
    // deeper.
    EXPECT_GE(window->indexOfChild(Accessible(form->ov_Band2)), 0);
    EXPECT_GE(Accessible(form->ov_Band2)->indexOfChild(label), 0);
}

TEST_F(MainFormAccess, TheLabelReadsItsMarkUpAsPlainWords) {
    // Three things must vanish from the spoken name: the bold tags, the soft hyphen written as
    // &shy;, and the doubling of the ampersand, so "&& mehr" is read as "& mehr".
    form->AutoSizeLabel1->SetCaption(QStringLiteral("<b>Fett</b> und Trenn&shy;ung && mehr"));
    EXPECT_EQ(Accessible(form->AutoSizeLabel1)->text(QAccessible::Name),
              QStringLiteral("Fett und Trennung & mehr"));
}

TEST_F(MainFormAccess, AltBStartsTheSignInWhileTheFocusStaysInTheTenantField) {
    // The recording factory stands in for the real browser window, so the sign-in can start
    // without one and leaves its events in the log.
    form->Auth()->SetBrowserWindowFactory(&windows);
    ASSERT_TRUE(form->Edit1->hasFocus());
    QTest::keyClick(form->Edit1, Qt::Key_B, Qt::AltModifier);
    // The window may be shown only after further turns of the event loop, hence a wait of up to
    // 5000 ms and not a direct check.
    EXPECT_TRUE(test::WaitFor([&] { return log.events.contains(QStringLiteral("shown")); }, 5000));
    EXPECT_TRUE(form->Edit1->text().isEmpty()) << "Alt+B types nothing";
    EXPECT_EQ(form->JvBitmapButton1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_B));
}

TEST_F(MainFormAccess, CtrlAAndCtrlCCopyTheTenant) {
    const QString tenant = QStringLiteral("6f1c2b3a-0000-4000-8000-00000000abcd");
    // Feeds the tenant through the form's own handler, as a sign-in would, with no sender.
    form->AuthTenantChanged(nullptr, tenant);
    // Emptied first, so that text left on the clipboard by something else cannot pass for the
    // copy.
    QApplication::clipboard()->clear();
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Edit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), tenant);
}

TEST(SignInPictureMnemonic, UnderlinesTheB) {
    const QImage picture = SignInPicture(kSignInPictureSize);
    // The caption has no descenders: dark pixels below its baseline, at its start, are the underline.
    int darkBelowBaseline = 0;
    // Scans 7 rows by 65 columns, 455 pixels in all. Each pixel with a lightness below 160 of 255
    // adds one, and more than 3 must be found, so a stray dark pixel or two does not count as an
    // underline.
    for (int y = 27; y < 34; ++y)
        for (int x = 45; x < 110; ++x)
            darkBelowBaseline += picture.pixelColor(x, y).lightness() < 160;
    EXPECT_GT(darkBelowBaseline, 3);
}

} // namespace
} // namespace orma
