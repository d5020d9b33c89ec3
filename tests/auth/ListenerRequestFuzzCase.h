#pragma once
// One request to the redirect listener while a sign-in is pending, shared by the corpus replay in the
// suite and the libFuzzer target. Needs the application object.
#include <QByteArrayView>
#include <QString>

namespace orma::test {

// Starts a sign-in (on a listener on loopback made at the first call) and sends `request` on a connection
// of its own, "{state}" and "{port}" in it replaced by the pending sign-in's state and the listener's port;
// the connection's writing side is shut after it. Returns an empty text when the listener kept its
// promises: an answer that is HTTP (or a closed connection) within its deadlines, and the sign-in still
// ended by a valid redirect afterwards unless the request ended it. Otherwise what went wrong.
[[nodiscard]] QString RunListenerRequestCase(QByteArrayView request);

} // namespace orma::test
