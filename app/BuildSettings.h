#pragma once
// The program's build settings. Their values are CMake cache variables compiled into a generated
// header; each program variant (the real one, the demo against the local simulator) links its own.
#include <QString>

namespace orma::BuildSettings {

// Admin-consent endpoint, a whole URL holding the placeholder "{tenant}" and no query.
[[nodiscard]] QString ConsentEndpoint();
// The redirect address registered for the application (http, loopback host, port, path).
[[nodiscard]] QString RedirectAddress();
// Host name of the cloud mail service, used as the scope (no scheme, no path).
[[nodiscard]] QString MailScopeHost();
// Key text (32 upper-case hexadecimal digits) under which the client ID is enciphered.
[[nodiscard]] QString EncoderKeyText();
// The application's client ID, enciphered under the key text; only this form is held by the program.
[[nodiscard]] QString EncipheredClientID();

} // namespace orma::BuildSettings
