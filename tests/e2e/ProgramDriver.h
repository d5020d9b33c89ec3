#pragma once
// Drives the whole program for the end-to-end tests of signing in through the system browser: the
// real main window against the identity-platform simulator, its listener on a free port, a stand-in
// system browser, and what a user sees and presses in the sign-in windows.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "tests/e2e/StandInBrowser.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QImage>
#include <QPoint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class QDialog;
class QPushButton;
class QWebEngineView;

namespace orma::test {

inline const QString kTenant = QStringLiteral("5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9");

// The modal window being shown, if any.
[[nodiscard]] QDialog* ActiveModalDialog();
// The centre of a page element in the view's coordinates, once the page shows it.
[[nodiscard]] std::optional<QPoint> ElementCentre(QWebEngineView* view, const QString& id);
// The button "Im Standardbrowser anmelden" of a sign-in window.
[[nodiscard]] QPushButton* SystemBrowserButton(QDialog* window);
// The "Abbrechen" button of the window's wait for the system browser, once that is shown (the sign-in
// page has one of its own).
[[nodiscard]] QPushButton* WaitingCancelButton(QDialog* window);
// A picture of a window once it has painted, and one of an HTML page as a browser shows it.
[[nodiscard]] QImage Screenshot(QWidget* window);
[[nodiscard]] QImage ScreenshotOfPage(const QString& html);

enum class TSignInBy { Mouse, Keyboard };

// A real mouse click on the form's sign-in button, or its mnemonic Alt+B typed into the form, through
// the window system's input path. It returns when the sign-in window has closed, at once when none
// opens after a click; whileOpen, when given, runs inside its modal loop, and the result says whether
// the window was seen.
bool ClickSignIn(TForm55& form, const std::function<void(QDialog*)>& whileOpen = {},
                 TSignInBy by = TSignInBy::Mouse);

class TProgramDriver : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A real mouse click on the sign-in button. It returns when the sign-in window has closed;
    // whileOpen runs inside its modal loop.
    void ClickSignIn(const std::function<void(QDialog*)>& whileOpen);

    TStandInBrowser standIn;
    std::unique_ptr<TIdentityPlatformSimulator> simulator;
    std::unique_ptr<TForm55> form;
    bool browserSeen = false;
};

} // namespace orma::test
