#include "orma/platform/HttpServer.Sockets.Detail.h"

// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace orma {
namespace {

std::error_code LastError() {
    return {WSAGetLastError(), std::system_category()};
}

} // namespace

// Sockets are inheritable handles unless made otherwise, and a program started with inherited
// handles (as QProcess does for its pipes) would get them all.
TNativeSocket OpenPrivateSocket(bool ipv6, std::error_code& error) {
    const SOCKET socket = WSASocketW(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        error = LastError();
    return socket;
}

TNativeSocket AcceptPrivate(TNativeSocket listening, std::error_code& error) {
    const SOCKET socket = ::accept(static_cast<SOCKET>(listening), nullptr, nullptr);
    if (socket == INVALID_SOCKET) {
        const int code = WSAGetLastError();
        error = code == WSAEWOULDBLOCK ? std::make_error_code(std::errc::operation_would_block)
                                       : std::error_code(code, std::system_category());
        return kNoSocket;
    }
    // An accepted socket takes its listener's attributes, but the handle flag is set to be sure.
    MakeSocketPrivate(socket);
    return socket;
}

void MakeSocketPrivate(TNativeSocket socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

bool EndsOnlyThatConnection(const std::error_code& error) {
    return error.value() == WSAECONNRESET || error.value() == WSAEINTR;
}

void CloseNativeSocket(TNativeSocket socket) {
    closesocket(static_cast<SOCKET>(socket));
}

} // namespace orma
