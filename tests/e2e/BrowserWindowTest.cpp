// The browser window from its plugin, in the real web view: every way of closing it blanks the page.
#include "auth/ov_SimpleEdgeBrowserWindow.Loader.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

const QUrl Blank(QStringLiteral("about:blank"));
const QString Page = QStringLiteral("data:text/html,<title>Seite</title><p>Anmeldung</p>");

class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = LoadBrowserWindowFactory().CreateBrowserWindow();
        dialog_ = dynamic_cast<QDialog*>(window_.get());
        ASSERT_NE(dialog_, nullptr);
        view_ = dialog_->findChild<QWebEngineView*>();
        ASSERT_NE(view_, nullptr);
    }

    // Navigates and, once the page has loaded (or at once for an empty window), runs close.
    void NavigateAndThen(const QString& url, const std::function<void()>& close) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog_->isVisible() ||
                (!url.trimmed().isEmpty() && view_->title() != QStringLiteral("Seite")))
                return;
            poll.stop();
            close();
        });
        poll.start(20);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the page did not load";
            dialog_->reject();
        });
        watchdog.start(60000);
        window_->Navigate(url);
    }

    std::unique_ptr<IBrowserWindow> window_;
    QDialog* dialog_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

TEST_F(BrowserWindow, CloseBrowserEndsTheModalLoopWithOK) {
    NavigateAndThen(Page, [this] { window_->CloseBrowser(); });
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(view_->url(), Blank);
}

TEST_F(BrowserWindow, EveryUserCloseIsCancelAndBlanksThePage) {
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> closes = {
        {"close button", [](QDialog& dialog) { dialog.close(); }},
        {"Esc",
         [](QDialog& dialog) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&dialog, &escape);
         }},
        {"done", [](QDialog& dialog) { dialog.done(QDialog::Rejected); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        NavigateAndThen(Page, [&, close = close] { close(*dialog_); });
        EXPECT_EQ(dialog_->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(view_->url(), Blank);
    }
}

TEST_F(BrowserWindow, BlankAddressOpensAnEmptyWindow) {
    bool wasEmpty = false;
    NavigateAndThen(QStringLiteral("  "), [&] {
        wasEmpty = view_->url().isEmpty();
        dialog_->close();
    });
    EXPECT_TRUE(wasEmpty);
}

TEST_F(BrowserWindow, OuterSizeAndCaptionAreTheAuthenticatorsAndTheDesignedSizeOtherwise) {
    EXPECT_EQ(dialog_->size(), QSize(624, 441));
    window_->SetOuterSize(1000, 900);
    window_->SetCaption(QStringLiteral("Anmelden"));
    QSize shownFrame;
    NavigateAndThen(Page, [&] {
        shownFrame = dialog_->frameGeometry().size();
        dialog_->close();
    });
    EXPECT_EQ(shownFrame, QSize(1000, 900));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Anmelden"));
    EXPECT_EQ(view_->size(), dialog_->size()); // the view fills the window
}

} // namespace
} // namespace orma::test
