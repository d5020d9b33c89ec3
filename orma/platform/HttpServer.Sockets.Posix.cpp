#include "orma/platform/HttpServer.Sockets.Detail.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orma {
namespace {

std::error_code LastError() {
    return {errno, std::system_category()};
}

#ifndef SOCK_CLOEXEC
// Without atomic flags (macOS): set at once. There, the browser is started by the system's launch
// service, not as this program's child, so no start can come between.
void MakePrivate(int socket, bool nonBlocking) {
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    if (nonBlocking)
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    // A write to a client that has gone must fail, not end the program (Asio does the same).
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}
#endif

} // namespace

TNativeSocket OpenPrivateSocket(bool ipv6, std::error_code& error) {
    const int family = ipv6 ? AF_INET6 : AF_INET;
#ifdef SOCK_CLOEXEC
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
#else
    const int socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (socket >= 0)
        MakePrivate(socket, false);
#endif
    if (socket < 0)
        error = LastError();
    return socket < 0 ? kNoSocket : socket;
}

TNativeSocket AcceptPrivate(TNativeSocket listening, std::error_code& error) {
#ifdef SOCK_CLOEXEC
    const int socket = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    const int socket = ::accept(listening, nullptr, nullptr);
    if (socket >= 0)
        MakePrivate(socket, true);
#endif
    if (socket >= 0)
        return socket;
    error = errno == EAGAIN || errno == EWOULDBLOCK ? std::make_error_code(std::errc::operation_would_block)
                                                    : LastError();
    return kNoSocket;
}

bool EndsOnlyThatConnection(const std::error_code& error) {
    return error == std::errc::connection_aborted || error == std::errc::interrupted ||
           error == std::errc::protocol_error;
}

void CloseNativeSocket(TNativeSocket socket) {
    ::close(socket);
}

} // namespace orma
