/*
 * Checks the main window from outside: nesting and sizes at two screen densities, visible controls
 * for odd stored percents, texts, focus, the authenticator's set-up and the error reports. The
 * density tests install a density function and drop the shared scaler before they create a form,
 * then undo both; the other tests take the density in force. Errors are read back from the lists
 * test::ShownErrors and test::ShownErrorReports. These lists, the scalers, the stored settings and
 * the listener port are shared within the process, so their state carries over between tests
 * unless it is reset.
 */
#include "app/BuildSettings.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "app/TitleBar.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/env/ov_Scale.h"
#include "orma/platform/Application.h"
#include "orma/platform/RegIniFile.h"
#include "tests/support/TestEnvironment.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Tries a real connection on the loopback address. A refused connection and one not made within a
// second both give false.
bool SomethingListensOn(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(1000);
}

// The main window at a screen density: 96 dpi is 100 %, 144 dpi 150 %.
class MainFormAtDensity : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The density function is replaced before the scaler is released and the form created, so
        // that no scaler made for the earlier density is still in use when the controls get their
        // sizes. The earlier function is kept for TearDown.
        previousDpi = SetScreenDpiFunction([dpi = GetParam()] { return dpi; });
        ReleaseMainScaler();
        form = TForm55::Create();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Runs the events still queued after the window was exposed, so the sizes read by the
        // tests are the settled ones.
        QTest::qWait(0);
    }
    void TearDown() override {
        // The form goes first, while the scaler it was laid out with still exists. The scaler is
        // released last, after the old density function is back, so that later tests do not
        // inherit this density.
        form.reset();
        SetScreenDpiFunction(previousDpi);
        ReleaseMainScaler();
    }
    // Expected sizes go through MainScaler and are not multiplied out here, because the rounding
    // is the scaler's business: at 150 %, 624 is exactly 936, but 31 would be 46.5.
    [[nodiscard]] int Scaled(int value) const { return MainScaler()->ScaleValue(value); }

    TScreenDpiFunction previousDpi;
    std::unique_ptr<TForm55> form;
};

// Checks parents and alignment together, since an aligned control is placed within its parent: the
// button sits in ov_Band68, that in ov_Band1, and that in ov_Band2 beside the label and the tenant
// field. ov_Band68 is the one band here without alignment, which lets it keep the button's width
// and not stretch over its parent's.
TEST_P(MainFormAtDensity, NestsTheControlsAsDesigned) {
    EXPECT_EQ(form->TitleBarPanel1->parentWidget(), form.get());
    EXPECT_EQ(form->ov_Band2->parentWidget(), form.get());
    EXPECT_EQ(form->AutoSizeLabel1->parentWidget(), form->ov_Band2);
    EXPECT_EQ(form->ov_Band1->parentWidget(), form->ov_Band2);
    EXPECT_EQ(form->Edit1->parentWidget(), form->ov_Band2);
    EXPECT_EQ(form->ov_Band68->parentWidget(), form->ov_Band1);
    EXPECT_EQ(form->JvBitmapButton1->parentWidget(), form->ov_Band68);
    EXPECT_EQ(form->ov_Band2->Align(), TAlign::alTop);
    EXPECT_EQ(form->ov_Band1->Align(), TAlign::alTop);
    EXPECT_EQ(form->ov_Band68->Align(), TAlign::alNone);
    EXPECT_EQ(WidgetAlign(form->AutoSizeLabel1), TAlign::alTop);
    EXPECT_EQ(WidgetAlign(form->Edit1), TAlign::alTop);
}

TEST_P(MainFormAtDensity, SizesFollowTheContent) {
    const int labelBorder = Scaled(5), innerBorder = Scaled(6), buttonBorder = Scaled(5);
    auto* label = form->AutoSizeLabel1;

    // The label: its border above and below the wrapped text, which is whole lines.
    const int lineHeight = QFontMetrics(label->font()).height();
    // What is left after taking off both borders must divide evenly by the line height. With a
    // border of 5 and lines of 15, a label 55 high leaves 45, three whole lines; a height of 60
    // would leave 50 and fail. The number of lines itself is not fixed, as it depends on the font.
    const int textHeight = label->height() - 2 * labelBorder;
    EXPECT_GT(textHeight, 0);
    EXPECT_EQ(textHeight % lineHeight, 0) << "label " << label->height() << ", line " << lineHeight;

    // The button band: the button and its border all round; the band around it: one border more.
    EXPECT_EQ(form->JvBitmapButton1->size(), QSize(Scaled(215), Scaled(41)));
    EXPECT_EQ(form->JvBitmapButton1->pos(), QPoint(buttonBorder, buttonBorder));
    // The border counts on both sides, so at 100 % the band is 215 + 10 wide and 41 + 10 high,
    // that is 225 by 51.
    EXPECT_EQ(form->ov_Band68->size(), form->JvBitmapButton1->size() + QSize(2, 2) * buttonBorder);
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence the
    // + 1. A band at y 6 and 51 high has its bottom at 56, so the outer band would be 57 + 6 = 63
    // high.
    EXPECT_EQ(form->ov_Band1->height(), form->ov_Band68->geometry().bottom() + 1 + innerBorder);

    // Stacked from the top: label, button band, tenant field; the window is the title strip and them.
    EXPECT_EQ(label->geometry(), QRect(0, 0, Scaled(624), label->height()));
    EXPECT_EQ(form->ov_Band1->y(), label->height());
    // The field's top is the sum of the heights above it, so a gap or an overlap in the stack
    // fails here even when each height is right.
    EXPECT_EQ(form->Edit1->geometry(),
              QRect(0, label->height() + form->ov_Band1->height(), Scaled(624), Scaled(38)));
    EXPECT_EQ(form->ov_Band2->height(), label->height() + form->ov_Band1->height() + form->Edit1->height());
    EXPECT_EQ(form->TitleBarPanel1->geometry(), QRect(0, 0, Scaled(624), Scaled(31)));
    EXPECT_EQ(form->ov_Band2->y(), form->TitleBarPanel1->height());
    EXPECT_EQ(form->size(), QSize(Scaled(624), form->TitleBarPanel1->height() + form->ov_Band2->height()));
}

TEST_P(MainFormAtDensity, CannotBeResizedAndHasNoMinimiseOrMaximise) {
    // Equal minimum and maximum sizes are what stops the window from being resized.
    EXPECT_EQ(form->minimumSize(), form->size());
    EXPECT_EQ(form->maximumSize(), form->size());
    const Qt::WindowFlags flags = form->windowFlags();
    // The mask cuts the flags down to the window type, so that hints such as FramelessWindowHint
    // do not disturb the comparison.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "a plain window keeps its task-bar entry";
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

INSTANTIATE_TEST_SUITE_P(Densities, MainFormAtDensity, ::testing::Values(96, 144),
                         [](const auto& info) { return info.param == 96 ? "At100" : "At150"; });

// Whatever class percent the settings hold for the label, the window shows its controls: an invalid one
// is replaced by 100, one beyond what a display can use is used as 500 and stays stored as it was.
TEST(MainFormStoredPercent, WindowShowsItsControlsWhateverIsStored) {
    // For each stored text, the percent the scaler must use and the text the settings must hold
    // after loading. The two differ for the large values: 99999 works as 500 but is not
    // overwritten, whereas 0, -5 and abc are replaced by 100 in the settings as well.
    const struct {
        const char* stored;
        int used;
        const char* storedAfterwards;
    } cases[] = {{"0", 100, "100"},
                 {"-5", 100, "100"},
                 {"99999", 500, "99999"},
                 {"2147483647", 500, "2147483647"},
                 {"abc", 100, "100"}};
    const QString key = QString::fromUtf16(kOrmaSoftwareKey);
    const QString name = AutoSizeLabelScaler()->GetRegistryValueName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TRegIniFile(key).WriteString(QStringLiteral("Scaling"), name, QString::fromLatin1(c.stored));
        // As the label module's start-up makes its scaler: the default, then what is stored.
        AutoSizeLabelScaler()->SetWorkScalePercent(AutoSizeLabelScaler()->GetDefaultScalePercent());
        AutoSizeLabelScaler()->LoadFromRegistry();
        EXPECT_EQ(AutoSizeLabelScaler()->ScalePercent(), c.used);
        EXPECT_EQ(TRegIniFile(key).ReadString(QStringLiteral("Scaling"), name, QString()),
                  c.storedAfterwards);

        // A new form for each case, made after the scaler has loaded, so that its label is built
        // with the percent under test.
        const std::unique_ptr<TForm55> form = TForm55::Create();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        for (QWidget* control :
             {static_cast<QWidget*>(form->AutoSizeLabel1), static_cast<QWidget*>(form->JvBitmapButton1),
              static_cast<QWidget*>(form->Edit1)}) {
            // The controls sit in nested bands, so their own positions are relative to different
            // parents. Mapped to the window, they can be compared with its rectangle; a control of
            // no size or one pushed over the edge fails.
            const QRect inWindow(control->mapTo(form.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(control->isVisible() && !inWindow.isEmpty() && form->rect().contains(inWindow))
                << control->metaObject()->className() << " at " << inWindow.x() << "," << inWindow.y() << " "
                << inWindow.width() << "x" << inWindow.height();
        }
        // The explanation is drawn: the label holds pixels of its text's colour.
        const QImage label = form->AutoSizeLabel1->grab().toImage();
        const QRgb text = form->AutoSizeLabel1->palette().color(QPalette::WindowText).rgb();
        bool drawn = false;
        // One pixel of exactly the text colour is enough, and the search stops there. Smoothed
        // glyph edges are blends of two colours and do not match, but the inside of a bold stroke
        // does.
        for (int y = 0; y < label.height() && !drawn; ++y)
            for (int x = 0; x < label.width() && !drawn; ++x)
                drawn = label.pixel(x, y) == text;
        EXPECT_TRUE(drawn);
    }
    // The scaler outlives this test, so both the stored value and the loaded percent are put back
    // to 100.
    TRegIniFile(key).WriteString(QStringLiteral("Scaling"), name, QStringLiteral("100"));
    AutoSizeLabelScaler()->LoadFromRegistry();
}

// Creates the form without showing it, which is enough for reading properties and calling
// handlers; a test that needs real mouse events shows it itself. The list of shown errors is
// cleared because it is shared between tests.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ShownErrors().clear();
        form = TForm55::Create();
    }
    std::unique_ptr<TForm55> form;
};

TEST_F(MainFormTest, ShowsTheDesignedTextsAndFonts) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ORMA Admin Consent"));
    EXPECT_TRUE(form->AutoSizeLabel1->Caption().startsWith(QStringLiteral(
        "Melden Sie sich mit einem Administratorkonto Ihrer Organisation bei Microsoft an, und "
        "erteilen Sie ORMA")));
    EXPECT_TRUE(form->AutoSizeLabel1->Caption().contains(
        QStringLiteral("erscheint im Feld unten Ihre Mandanten-ID.")));
    EXPECT_TRUE(form->AutoSizeLabel1->Caption().endsWith(
        QStringLiteral("damit die Einrichtung von ORMA für den Mailabruf abgeschlossen werden kann.")));
    EXPECT_EQ(form->AutoSizeLabel1->BorderWidth(), 5);
    EXPECT_TRUE(form->AutoSizeLabel1->font().bold());
    // Plain pixel sizes, not passed through a scaler, as this fixture sets no density of its own.
    EXPECT_EQ(form->AutoSizeLabel1->font().pixelSize(), 12);
    EXPECT_EQ(form->Edit1->font().pixelSize(), 21);
    EXPECT_EQ(form->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_FALSE(form->Edit1->isReadOnly());
}

TEST_F(MainFormTest, OnlyTheTenantFieldTakesTheFocus) {
    EXPECT_EQ(form->JvBitmapButton1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->TitleBarPanel1->CloseButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(form->Edit1->focusPolicy(), Qt::NoFocus);
    for (const QWidget* child : form->findChildren<QWidget*>()) {
        // The field and anything inside it are exempt. The mask finds each policy that includes
        // Tab, so StrongFocus and WheelFocus are caught as well as TabFocus.
        if (child != form->Edit1 && !form->Edit1->isAncestorOf(child)) {
            EXPECT_EQ(child->focusPolicy() & Qt::TabFocus, 0) << child->metaObject()->className();
        }
    }
}

TEST_F(MainFormTest, ConfiguresTheAuthenticatorFromTheBuildSettings) {
    auto* auth = form->Auth();
    ASSERT_NE(auth, nullptr);
    // No tenant yet: the endpoint reads with "organizations" in its place.
    EXPECT_EQ(auth->AuthorizationEndpoint(),
              BuildSettings::ConsentEndpoint().replace(QStringLiteral("{tenant}"),
                                                       QStringLiteral("organizations")));
    EXPECT_EQ(auth->Scope(), BuildSettings::MailScopeHost());
    // The client ID is stored enciphered, so the expected value is worked out with a second
    // encoder keyed from the same build setting.
    const auto encoder = std::make_shared<TRijndaelEncoder>(BuildSettings::EncoderKeyText());
    EXPECT_EQ(auth->ClientID(), encoder->Decode(BuildSettings::EncipheredClientID()));
    // 32 hex digits and four hyphens make 36 characters, so a text deciphered with the wrong key
    // would hardly pass.
    EXPECT_EQ(auth->ClientID().size(), 36) << "a client ID is a GUID";
    EXPECT_TRUE(auth->RedirectionEndpoint().isEmpty());
    EXPECT_TRUE(auth->ClientSecret().isEmpty());
    EXPECT_TRUE(auth->Tenant().isEmpty());
    // Creating the form must not open the redirect listener; otherwise the port would be taken
    // before anyone signs in.
    EXPECT_FALSE(SomethingListensOn(Tov_CustomOAuth20Authenticator::kDefaultListenerPort));
}

TEST_F(MainFormTest, ATenantReportReplacesTheFieldAndAnErrorReportShowsTheBareMessage) {
    form->Edit1->setText(QStringLiteral("vom Benutzer"));
    // Calls the callback the form has installed, just as the authenticator would, so no sign-in is
    // needed.
    form->Auth()->OnTenantChanged(form->Auth(), QStringLiteral("T1"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("T1"));
    form->Auth()->OnTenantChanged(form->Auth(), QStringLiteral("T2"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("T2"));

    form->Auth()->OnOAuthError(form->Auth(), Tov_OAuth20_ErrorType::etAuthError,
                               QStringLiteral("access_denied"),
                               QStringLiteral("AADSTS65004%3a+User+declined+to+consent+to+access+the+app."));
    EXPECT_EQ(test::ShownErrors(), QStringList({QStringLiteral("access_denied")}));
    // Checked with ASSERT because first() on an empty list is not allowed.
    ASSERT_EQ(test::ShownErrorReports().size(), 1);
    const TErrorReport& report = test::ShownErrorReports().first();
    EXPECT_TRUE(report.explanation.startsWith(QStringLiteral("Die Berechtigungen wurden nicht erteilt")))
        << report.explanation.toStdString();
    EXPECT_EQ(report.details, QStringLiteral("AADSTS65004: User declined to consent to access the app."));
    // The failed sign-in leaves the tenant reported earlier in the field.
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("T2"));
}

TEST(MainFormStart, KeysThePasswordFieldsWithTheBuildSettingsKeyText) {
    // Overwrites the process-wide key text before the form is created, so that a key set by an
    // earlier test cannot make this one pass.
    TPasswordTools::SetEncoderKeyText(QString());
    const auto form = TForm55::Create();
    TField field;
    ASSERT_NO_THROW(TPasswordTools::RegisterPasswordField(&field));
    field.SetText(QStringLiteral("geheim"));
    const auto encoder = std::make_shared<TRijndaelEncoder>(BuildSettings::EncoderKeyText());
    // The field's value is the enciphered text and Text() the plain one. An encoder made
    // independently from the build setting can read the value only if the form handed over the
    // same key.
    EXPECT_EQ(encoder->Decode(field.Value().toString()), QStringLiteral("geheim"));
    EXPECT_EQ(field.Text(), QStringLiteral("geheim"));
}

TEST_F(MainFormTest, ABusyPortIsExplainedInGermanWithTheEnglishTextAsDetails) {
    // Holds the port until the end of the test; its destructor frees it for the tests that follow.
    QTcpServer occupant;
    ASSERT_TRUE(
        occupant.listen(QHostAddress::LocalHost, Tov_CustomOAuth20Authenticator::kDefaultListenerPort));
    test::ShownErrorReports().clear();
    // The handler is called directly here, with no slot or event loop around it, so RunGuarded
    // takes any exception to the error display.
    RunGuarded([&] { form->JvBitmapButton1Click(); });
    ASSERT_EQ(test::ShownErrorReports().size(), 1);
    const TErrorReport& report = test::ShownErrorReports().first();
    // The holder is this test program, which the system names.
    EXPECT_TRUE(report.text.startsWith(
        QStringLiteral("Die Anmeldung kann nicht starten, weil der Port 2132 schon belegt ist. Das Programm "
                       "„app_tests“ (Prozess %1 des Benutzers „")
            .arg(QCoreApplication::applicationPid())))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(
        QStringLiteral("ein Browser, der aus ORMA Admin Consent heraus gestartet wurde")))
        << report.text.toStdString();
    EXPECT_TRUE(report.details.startsWith(QStringLiteral("The redirect listener cannot listen on port 2132")))
        << report.details.toStdString();
    EXPECT_TRUE(report.details.contains(
        QStringLiteral("held by process %1 app_tests").arg(QCoreApplication::applicationPid())))
        << report.details.toStdString();
}

TEST_F(MainFormTest, AnErrorFromTheClickIsShownAndTheWindowStaysUsable) {
    QTcpServer occupant;
    ASSERT_TRUE(
        occupant.listen(QHostAddress::LocalHost, Tov_CustomOAuth20Authenticator::kDefaultListenerPort));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The second click shows that the first failure left the button working: each click must add
    // one error, two in all.
    for (int attempt = 0; attempt < 2; ++attempt)
        QTest::mouseClick(form->JvBitmapButton1, Qt::LeftButton);
    ASSERT_EQ(test::ShownErrors().size(), 2);
    EXPECT_TRUE(test::ShownErrors().first().contains(QStringLiteral("2132")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->JvBitmapButton1->isEnabled());
}

} // namespace
} // namespace orma
