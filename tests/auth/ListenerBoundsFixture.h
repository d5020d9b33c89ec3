#pragma once
// A listener of the consent authenticator on a free port, started by a sign-in the user broke off, and
// a valid consent redirect sent to it as a browser would, for the tests of its bounds.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "tests/auth/AuthTestSupport.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace orma::test {

using namespace std::chrono_literals;

// What each check below may take before the test fails instead of waiting on.
inline constexpr auto kRedirectLimit = 2s;
// Only a bound after which the test gives up: the time itself is the benchmark's to report.
inline constexpr auto kFloodRedirectLimit = 60s;

class ListenerBounds : public ::testing::Test {
protected:
    // Connects, waits as a slow client would (a browser's preconnected socket, say), then sends.
    QByteArray DelayedExchange(const std::string& address, const QByteArray& request,
                               std::chrono::milliseconds beforeSending) const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QString::fromStdString(address)), port_);
        if (!socket.waitForConnected(5000))
            return {};
        // The client's own pause: what the test is about, not a wait for a condition.
        std::this_thread::sleep_for(beforeSending);
        socket.write(request);
        QByteArray answer;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer + socket.readAll();
    }

    void SetUp() override {
        auth_->SetDefaultPort(port_);
        auth_->SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
        auth_->SetClientID(QStringLiteral("client-1"));
        auth_->SetBrowserWindowFactory(&factory_);
        auth_->OnTenantChanged = [this](QObject*, const QString& tenant) { tenants_ << tenant; };
        // The user closes the window at once; the listener stays on.
        auth_->Authenticate();
    }

    // A sign-in whose valid consent redirect comes from another thread, to address, after the client
    // has waited beforeSending: answered 200 and its tenant event raised on this thread, within limit.
    [[nodiscard]] bool RedirectHandled(int tenant, std::chrono::milliseconds limit = kRedirectLimit,
                                       const std::string& address = "127.0.0.1",
                                       std::chrono::milliseconds beforeSending = {}) {
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(tenant, 12, 10, QLatin1Char('0'));
        bool handled = false;
        log_.whileShown = [&](const QString& url) {
            const std::string state = StateIn(url);
            std::atomic<int> status{0};
            const QByteArray request = QByteArray::fromStdString(
                "GET /?admin_consent=True&tenant=" + id.toStdString() + "&state=" + state +
                " HTTP/1.1\r\nHost: " + ListenerHost(port_) + "\r\nConnection: close\r\n\r\n");
            std::thread client(
                [&] { status = ParsedAnswer(DelayedExchange(address, request, beforeSending)).status; });
            handled = WaitFor([&] { return status != 0 && tenants_.contains(id); }, limit);
            client.join();
            handled = handled && status == 200;
        };
        auth_->Authenticate();
        log_.whileShown = nullptr;
        return handled;
    }

    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    std::unique_ptr<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator> auth_ =
        std::make_unique<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator>();
    QStringList tenants_;
};

} // namespace orma::test
