#pragma once
// A small window manager (evilwm) for the tests that need real frames: it frames each window with a
// border of its own and needs no configuration.
#include <memory>

class QProcess;

namespace orma::test {

class TWindowManager {
public:
    // Starts evilwm and returns once it frames a new window; a test failure says why when it does not.
    TWindowManager();
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    [[nodiscard]] bool Framing() const { return framing_; }

private:
    std::unique_ptr<QProcess> process_;
    bool framing_ = false;
};

} // namespace orma::test
