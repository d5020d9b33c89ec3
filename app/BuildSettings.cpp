/*
 * Hands out the build's compiled-in constants as strings: each call decodes its constant from
 * UTF-8 into a new QString and keeps no state.
 */
#include "app/BuildSettings.h"

#include "app/BuildSettingsValues.h"

namespace orma::BuildSettings {

QString ConsentEndpoint() {
    return QString::fromUtf8(kConsentEndpoint);
}

QString RedirectAddress() {
    return QString::fromUtf8(kRedirectAddress);
}

QString MailScopeHost() {
    return QString::fromUtf8(kMailScopeHost);
}

QString EncoderKeyText() {
    return QString::fromUtf8(kEncoderKeyText);
}

QString EncipheredClientID() {
    return QString::fromUtf8(kEncipheredClientID);
}

} // namespace orma::BuildSettings
