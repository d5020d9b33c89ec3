#pragma once
// Shared pieces of the authorization tests: a browser window that records what happens to it instead
// of showing a web view, a free loopback port, a plain HTTP client, hostile clients, and the process's
// thread count and resident memory.
#include "orma/auth/ov_SignInWindow.Interface.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackClients.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orma::test {

using loopback::FreePort;
using loopback::RawExchange;
using loopback::THeldConnections;

// What happened to the test's browser windows, in order: "shown", "closed" (CloseBrowser),
// "user-closed", "destroyed", plus whatever the test's event handlers add.
struct TBrowserLog {
    QStringList events;
    QStringList urls;
    int created = 0;
    // Runs while a window is shown; its requests' hand-overs run before the user closes the window.
    std::function<void(const QString& url)> whileShown;
    // What the window would hand the system browser (the last window's maker).
    TStartAddressMaker startAddress;
};

class TRecordingBrowserWindow : public QObject, public IBrowserWindow {
public:
    explicit TRecordingBrowserWindow(TBrowserLog& log) : log_(log) {}
    ~TRecordingBrowserWindow() override;

    void Navigate(const QString& URL) override;
    void CloseBrowser() override;
    void SetCaption(const QString& caption) override { caption_ = caption; }
    void SetOuterSize(int width, int height) override;
    void SetStartAddressMaker(TStartAddressMaker maker) override { log_.startAddress = std::move(maker); }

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

struct THttpAnswer {
    int status = -1; // -1: no answer
    std::string body;
    std::string header(const std::string& name) const;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The Host field that names the listener on port, as a browser following the redirect sends it.
[[nodiscard]] std::string ListenerHost(std::uint16_t port);

// Sends a request with this exact target (nothing re-encoded) to 127.0.0.1 or another address, with
// the Host field hostField (by default the one that names the listener); a POST carries the form "x=1".
[[nodiscard]] THttpAnswer Send(const std::string& method, std::uint16_t port, const std::string& target,
                               const std::string& host = "127.0.0.1",
                               const std::optional<std::string>& hostField = std::nullopt);
// POSTs a form body to 127.0.0.1.
[[nodiscard]] THttpAnswer SendForm(std::uint16_t port, const std::string& target, const std::string& form);

// The state in an authorization address, as it travels there (encoded); empty when there is none.
[[nodiscard]] std::string StateIn(const QString& address);
// The heading (h1) of a page, or empty.
[[nodiscard]] std::string Heading(const std::string& page);
// An answer's bytes read as an HTTP response (status -1 when they are none).
[[nodiscard]] THttpAnswer ParsedAnswer(const QByteArray& bytes, bool toHead = false);

// Sends head, then filler repeatedly (from one buffer, so the sender's memory does not grow), then
// tail, while reading the answer; gives up after limit.
[[nodiscard]] THttpAnswer StreamedRequest(std::uint16_t port, const std::string& head,
                                          const std::string& filler, std::size_t repeats,
                                          const std::string& tail, std::chrono::milliseconds limit);

// Opens count connections to address (127.0.0.1 or ::1) at once, each sending a GET beforeSending after
// it is connected; gives up after limit. Returns each connection's answer.
[[nodiscard]] std::vector<THttpAnswer> Burst(std::uint16_t port, int count, std::chrono::milliseconds limit,
                                             const std::string& address = "127.0.0.1",
                                             std::chrono::milliseconds beforeSending = {});

// The number of this process's threads, where the system tells it.
[[nodiscard]] std::optional<int> ThreadCount();

// The highest resident memory of this process, sampled every millisecond while it lives.
class TResidentMemoryPeak {
public:
    TResidentMemoryPeak();
    ~TResidentMemoryPeak();
    // Bytes above the resident memory at construction; nothing where the system does not tell it.
    [[nodiscard]] std::optional<long long> Growth();

private:
    std::optional<long long> start_;
    std::atomic<long long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

// Runs the work queued to the GUI thread so far (hand-overs of requests already answered).
void RunQueuedWork();

// A table row's name as a test name: what is not a letter or digit becomes "_".
struct TRowName {
    template <typename Info> std::string operator()(const Info& info) const {
        return TestName(info.param.name);
    }
    static std::string TestName(std::string name);
};

} // namespace orma::test
