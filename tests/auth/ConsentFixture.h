#pragma once
// A consent authenticator on a free loopback port with a recording browser window, its events logged
// beside the window's as "error E | D" and "tenant T".
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "tests/auth/AuthTestSupport.h"

#include <gtest/gtest.h>

namespace orma::test {

class TConsentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auth_.SetDefaultPort(port_);
        auth_.SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
        auth_.SetClientID(QStringLiteral("client-1"));
        auth_.SetBrowserWindowFactory(&factory_);
        auth_.OnOAuthError = [this](QObject* sender, Tov_OAuth20_ErrorType type, const QString& error,
                                    const QString& description) {
            EXPECT_EQ(sender, &auth_);
            EXPECT_EQ(type, Tov_OAuth20_ErrorType::etAuthError);
            log_.events << QStringLiteral("error %1 | %2").arg(error, description);
        };
        auth_.OnTenantChanged = [this](QObject* sender, const QString& tenant) {
            EXPECT_EQ(sender, &auth_);
            log_.events << QStringLiteral("tenant ") + tenant;
        };
    }

    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth_;
};

} // namespace orma::test
