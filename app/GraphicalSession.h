#pragma once
// Qt ends the process with abort() when it cannot open the window system: no DISPLAY or
// WAYLAND_DISPLAY, an X server that has gone, a platform plugin that cannot load. While a
// TGraphicalSessionGuard lives, such an end becomes a German message on standard error, with Qt's own
// words as details, and exit code 1.
#include <QtGlobal>

namespace orma {

class TGraphicalSessionGuard {
public:
    TGraphicalSessionGuard();
    ~TGraphicalSessionGuard();
    TGraphicalSessionGuard(const TGraphicalSessionGuard&) = delete;
    TGraphicalSessionGuard& operator=(const TGraphicalSessionGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace orma
