#pragma once
// Shared pieces of the authorization tests: a browser window that records what happens to it instead
// of showing a web view, a free loopback port, and a plain HTTP client.
#include "auth/ov_SimpleEdgeBrowserWindow.Interface.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orma::test {

// What happened to the test's browser windows, in order: "shown", "closed" (CloseBrowser),
// "user-closed", "destroyed", plus whatever the test's event handlers add.
struct TBrowserLog {
    QStringList events;
    QStringList urls;
    int created = 0;
    // Runs while a window is shown; its requests' hand-overs run before the user closes the window.
    std::function<void(const QString& url)> whileShown;
};

class TRecordingBrowserWindow : public QObject, public IBrowserWindow {
public:
    explicit TRecordingBrowserWindow(TBrowserLog& log) : log_(log) {}
    ~TRecordingBrowserWindow() override;

    void Navigate(const QString& URL) override;
    void CloseBrowser() override;
    void SetCaption(const QString& caption) override { caption_ = caption; }
    void SetOuterSize(int width, int height) override;

private:
    TBrowserLog& log_;
    QEventLoop loop_;
    bool showing_ = false;
    QString caption_;
};

class TRecordingBrowserFactory : public IBrowserWindowFactory {
public:
    explicit TRecordingBrowserFactory(TBrowserLog& log) : log_(log) {}
    [[nodiscard]] std::unique_ptr<IBrowserWindow> CreateBrowserWindow() override;

private:
    TBrowserLog& log_;
};

// A loopback port that was free a moment ago.
[[nodiscard]] std::uint16_t FreePort();

struct THttpAnswer {
    int status = -1; // -1: no answer
    std::string body;
    std::string header(const std::string& name) const;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Sends a request with this exact target (nothing re-encoded) to 127.0.0.1 or another address.
[[nodiscard]] THttpAnswer Send(const std::string& method, std::uint16_t port, const std::string& target,
                               const std::string& host = "127.0.0.1");

// Sends raw bytes to 127.0.0.1 and returns whatever comes back until the server closes the connection.
[[nodiscard]] QByteArray RawExchange(std::uint16_t port, const QByteArray& request);

// Runs the work queued to the GUI thread so far (hand-overs of requests already answered).
void RunQueuedWork();

// Runs the event loop until condition holds (or a generous limit passes, after which it is false).
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition);

} // namespace orma::test
