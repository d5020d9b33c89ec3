/*
 * Builds loopback ends whose unused address bytes stay zero, so they compare equal as wholes.
 */
#include "orma/platform/SocketOwner.h"

namespace orma {

TTcpEnd LoopbackEnd(bool ipv6, std::uint16_t port) {
    TTcpEnd end;
    end.ipv6 = ipv6;
    end.port = port;
    if (ipv6)
        end.address[15] = 1;
    else
        end.address = {127, 0, 0, 1};
    return end;
}

} // namespace orma
