#include "orma/platform/StandardStreams.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orma {
namespace {

#ifdef Q_OS_WIN

// A handle of its own per stream: nothing opened later can take its place.
bool IsClosed(DWORD stream) {
    const HANDLE handle = ::GetStdHandle(stream);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

#else

// Opens the null device on the lowest free number, which is `fd` when it is closed.
bool Occupy(int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int opened = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd && opened != -1)
        ::close(opened); // another thread took the number first; the stream still counts as closed
    return true;
}

#endif

} // namespace

TClosedStandardStreams OccupyClosedStandardStreams() {
#ifdef Q_OS_WIN
    return {IsClosed(STD_INPUT_HANDLE), IsClosed(STD_OUTPUT_HANDLE)};
#else
    // In order: occupying 0 cannot take 1 or 2 while they are open.
    const bool input = Occupy(0);
    const bool output = Occupy(1);
    static_cast<void>(Occupy(2)); // that messages go nowhere, not into a file
    return {input, output};
#endif
}

} // namespace orma
