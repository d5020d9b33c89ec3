#pragma once
// A stand-in for the Microsoft identity platform on a loopback port: the admin-consent page with its
// Accept and Cancel buttons and the client-credentials token endpoint. For tests and demo runs.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace orma {

class THttpServer;
struct THttpRequest;
struct THttpResponse;

struct TSimulatorSettings {
    std::uint16_t port = 8400; // 0 picks a free port
    std::string redirectAddress = "http://localhost:2132/";
    std::string tenant = "0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
    std::string clientId; // empty accepts any client ID
    std::string clientSecret = "simulator-secret";
    std::string autoSubmit; // "accept" or "cancel" presses that button by script
    int autoSubmitDelayMs = 300;
};

class TIdentityPlatformSimulator {
public:
    explicit TIdentityPlatformSimulator(TSimulatorSettings settings);
    ~TIdentityPlatformSimulator();
    TIdentityPlatformSimulator(const TIdentityPlatformSimulator&) = delete;
    TIdentityPlatformSimulator& operator=(const TIdentityPlatformSimulator&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; throws std::runtime_error when it cannot bind.
    // Serves through the redirect listener's bounded HTTP server, with its limits.
    void Start();
    void Stop();

    [[nodiscard]] std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>", the sign-in host's stand-in.
    [[nodiscard]] std::string BaseAddress() const;
    [[nodiscard]] const TSimulatorSettings& Settings() const { return settings_; }
    // The Accept-Language that the last request for the consent page sent (empty when none).
    [[nodiscard]] std::string ConsentAcceptLanguage() const;

private:
    [[nodiscard]] THttpResponse Answer(const THttpRequest& request) const;
    [[nodiscard]] THttpResponse ConsentAnswer(const THttpRequest& request,
                                              const std::string& tenantPath) const;
    [[nodiscard]] THttpResponse DecisionAnswer(const THttpRequest& request) const;
    [[nodiscard]] THttpResponse TokenAnswer(const THttpRequest& request) const;

    TSimulatorSettings settings_;
    mutable std::mutex lock_; // the server's thread records, the test's reads
    mutable std::string consentAcceptLanguage_;
    std::unique_ptr<THttpServer> server_;
    std::uint16_t port_ = 0;
};

} // namespace orma
