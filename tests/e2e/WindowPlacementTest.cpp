// Every window the program opens lies with its frame inside the available area of the main window's
// screen, whatever the screen's size and scale and wherever the main window is. Registered once per
// screen (ORMA_TEST_SCREEN, QT_SCALE_FACTOR), with and without a window manager
// (ORMA_TEST_WINDOW_MANAGER=evilwm).
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/auth/ov_SystemBrowserWindow.h"
#include "orma/platform/Application.h"
#include "tests/e2e/WindowManager.h"
#include "tests/support/WaitFor.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>

namespace orma::test {
namespace {

constexpr int kWaitMs = 30000;
// Qt does not always learn the frame of a window that evilwm has framed (no frame extents reach it);
// past this wait the window is checked as Qt reports it, which the 1-pixel border barely
// changes.
constexpr int kFrameWaitMs = 3000;
const QString kPage = QStringLiteral("data:text/html,<title>Seite</title><p>Anmeldung</p>");

// Stands in for the system browser: the waiting page is shown, nothing is opened.
class TUrlSink : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl&) {}
};

enum class TCorner { TopLeft, TopRight, BottomLeft, BottomRight, OffTheScreen };

std::string CornerName(TCorner corner) {
    const char* names[] = {"TopLeft", "TopRight", "BottomLeft", "BottomRight", "OffTheScreen"};
    return names[static_cast<int>(corner)];
}

QRect Area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's frame once the window manager (if any) has framed it and it has come to rest.
QRect SettledFrame(QWidget& window, bool framed) {
    // Neither wait is an error when it runs out: Qt may never learn of a window manager's frame.
    if (framed)
        static_cast<void>(
            test::WaitFor([&] { return window.frameGeometry() != window.geometry(); }, kFrameWaitMs));
    QRect last;
    static_cast<void>(test::WaitFor(
        [&] {
            const QRect now = window.frameGeometry();
            const bool still = now == last;
            last = now;
            QTest::qWait(100);
            return still;
        },
        kWaitMs));
    return last;
}

std::string Describe(const QRect& r) {
    return QStringLiteral("(%1, %2, %3 × %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

class WindowPlacement : public ::testing::TestWithParam<TCorner> {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariable("ORMA_TEST_WINDOW_MANAGER") == QLatin1String("evilwm"))
            windowManager_ = new TWindowManager;
    }
    static void TearDownTestSuite() {
        delete windowManager_;
        windowManager_ = nullptr;
    }
    void SetUp() override {
        QDesktopServices::setUrlHandler(QStringLiteral("data"), &sink_, "Open");
        form_ = TForm55::Create();
        const QRect area = Area();
        if (GetParam() == TCorner::OffTheScreen)
            form_->move(area.topLeft() - QPoint(400, 300));
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        SettledFrame(*form_, false);
        const QSize size = form_->frameGeometry().size();
        switch (GetParam()) {
        case TCorner::TopLeft:
            form_->move(area.topLeft());
            break;
        case TCorner::TopRight:
            form_->move(area.right() + 1 - size.width(), area.top());
            break;
        case TCorner::BottomLeft:
            form_->move(area.left(), area.bottom() + 1 - size.height());
            break;
        case TCorner::BottomRight:
            form_->move(area.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height()));
            break;
        case TCorner::OffTheScreen:
            break;
        }
        mainFrame_ = SettledFrame(*form_, false);
        form_->activateWindow();
    }
    void TearDown() override {
        form_.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("data"));
    }

    // Runs check on dialog once it is shown and settled, inside its modal loop, then closes it.
    static void WhenShown(QDialog& dialog, const std::function<void(const QRect& frame)>& check) {
        QTimer::singleShot(0, &dialog, [&dialog, check] {
            if (!test::WaitFor([&] { return dialog.isVisible(); }, kWaitMs))
                ADD_FAILURE() << "the window was not shown";
            check(SettledFrame(dialog, windowManager_ != nullptr));
            if (dialog.isVisible())
                dialog.reject();
        });
    }

    void ExpectInside(const QRect& frame, const char* what) const {
        EXPECT_TRUE(Area().contains(frame))
            << what << " " << Describe(frame) << " outside the available area " << Describe(Area())
            << "; main window " << Describe(mainFrame_);
    }

    static inline TWindowManager* windowManager_ = nullptr;
    TUrlSink sink_;
    std::unique_ptr<TForm55> form_;
    QRect mainFrame_;
};

TEST_P(WindowPlacement, TheMainWindowIsInside) {
    ExpectInside(mainFrame_, "main window");
}

TEST_P(WindowPlacement, TheBrowserWindowAndItsWaitingPageAreInsideAndAsLargeAsFits) {
    const auto window = LoadBrowserWindowFactory().CreateBrowserWindow();
    auto& dialog = dynamic_cast<QDialog&>(*window);
    window->SetOuterSize(1000, 900);
    window->SetCaption(QString());
    std::optional<QRect> browser, waiting;
    WhenShown(dialog, [&](const QRect& frame) {
        browser = frame;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Im &Standardbrowser anmelden"))
                button->click();
        waiting = SettledFrame(dialog, windowManager_ != nullptr);
    });
    window->Navigate(kPage);
    ASSERT_TRUE(browser && waiting);
    ExpectInside(*browser, "browser window");
    ExpectInside(*waiting, "waiting page");
    EXPECT_EQ(browser->size(), QSize(1000, 900).boundedTo(Area().size()));
    // Centred on the main window where the area leaves room on both sides.
    if (Area().width() >= 1000 + 2 * std::abs(mainFrame_.center().x() - Area().center().x())) {
        EXPECT_LE(std::abs(browser->center().x() - mainFrame_.center().x()), 1);
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bei Microsoft anmelden – ORMA Admin Consent"));
}

TEST_P(WindowPlacement, TheFallbackDialogIsInside) {
    TSystemBrowserWindow window(
        TErrorReport{QStringLiteral("Das Anmeldefenster fehlt."), {}, QStringLiteral("no plugin")});
    std::optional<QRect> shown;
    WhenShown(window, [&](const QRect& frame) { shown = frame; });
    window.Navigate(kPage);
    ASSERT_TRUE(shown);
    ExpectInside(*shown, "fallback dialog");
}

TEST_P(WindowPlacement, TheErrorBoxIsInside) {
    const auto box = NewErrorBox(TErrorReport{QStringLiteral("access_denied"), QStringLiteral("Erklärung."),
                                              QStringLiteral("Details")},
                                 form_.get());
    std::optional<QRect> shown;
    WhenShown(*box, [&](const QRect& frame) { shown = frame; });
    box->exec();
    ASSERT_TRUE(shown);
    ExpectInside(*shown, "error box");
}

INSTANTIATE_TEST_SUITE_P(Corners, WindowPlacement,
                         ::testing::Values(TCorner::TopLeft, TCorner::TopRight, TCorner::BottomLeft,
                                           TCorner::BottomRight, TCorner::OffTheScreen),
                         [](const auto& info) { return CornerName(info.param); });

} // namespace
} // namespace orma::test

#include "WindowPlacementTest.moc"
