// The identity-platform simulator that the end-to-end tests and demo runs sign in against.
#include "tests/auth/AuthTestSupport.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

// Runs the simulator in-process and talks to it over real HTTP, with a new instance for each test.
// SetUp fills the settings before constructing the simulator from them and starts it before a test
// asks for its port. The tests follow a sign-in: the consent page, the redirect after the
// decision, then the token request, and finally the limits on requests. Redirects are compared as
// raw header text, because percent-encoding is part of what is checked; the redirect address
// itself is never visited.
class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so runs side by side do not collide; the
        // tests ask Port() for the real one.
        settings_.port = 0;
        settings_.redirectAddress = "http://localhost:2132/";
        // Each character after the s has a meaning in form encoding, so a wrong decoding step
        // would change the secret.
        settings_.clientSecret = "s+&=% ";
        simulator_ = std::make_unique<TIdentityPlatformSimulator>(settings_);
        simulator_->Start();
    }

    // The Location header exactly as sent (the library's client would decode it).
    std::string RawLocation(const std::string& path, const std::string& form) {
        const QByteArray answer = RawExchange(
            simulator_->Port(),
            QByteArray::fromStdString("POST " + path +
                                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
                                      "application/x-www-form-urlencoded\r\nContent-Length: " +
                                      std::to_string(form.size()) + "\r\n\r\n" + form));
        const qsizetype start = answer.indexOf("\r\nLocation: ");
        if (start < 0)
            return "<none>";
        // 12 is the length of the searched text: the line break's two characters, then ten for the
        // name, colon and space.
        const qsizetype from = start + 12;
        return answer.mid(from, answer.indexOf("\r\n", from) - from).toStdString();
    }

    TSimulatorSettings settings_;
    std::unique_ptr<TIdentityPlatformSimulator> simulator_;
};

TEST_F(Simulator, ConsentPageHasPressableButtonsAndCarriesTheStateAsSent) {
    const THttpAnswer page =
        Send("GET", simulator_->Port(),
             "/organizations/adminconsent?response_type=code&client_id=c%3Cx&state=ab%3D");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("id=\"accept\""), std::string::npos);
    EXPECT_NE(page.body.find(">Akzeptieren<"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"cancel\""), std::string::npos);
    EXPECT_NE(page.body.find(">Abbrechen<"), std::string::npos);
    // The state stays encoded as it came, whereas the client ID is decoded from c%3Cx to c<x and
    // then escaped for HTML.
    EXPECT_NE(page.body.find("value=\"ab%3D\""), std::string::npos);
    EXPECT_NE(page.body.find("c&lt;x"), std::string::npos);
    EXPECT_EQ(Send("GET", simulator_->Port(), "/organizations/adminconsent?response_type=code").status, 400);
}

TEST_F(Simulator, AcceptAndCancelRedirectWithTheStateEchoedAsReceived) {
    // The form's %253D comes back as %3D, one layer of encoding less. The plus must stay %2B,
    // since a bare one would read as a space.
    EXPECT_EQ(RawLocation("/organizations/adminconsent/decision", "state=ab%253D%2B&decision=accept"),
              "http://localhost:2132/?admin_consent=True&tenant=" + settings_.tenant + "&state=ab%3D%2B");
    const std::string location =
        RawLocation("/organizations/adminconsent/decision", "state=ab%253D&decision=cancel");
    // Start and end are checked separately, which leaves the value after the trace ID label open.
    EXPECT_TRUE(
        location.starts_with("http://localhost:2132/?error=access_denied&error_description=AADSTS65004%3a+"
                             "User+declined+to+consent+to+access+the+app.%0d%0aTrace+ID%3a+"))
        << location;
    EXPECT_TRUE(location.ends_with("&state=ab%3D")) << location;
}

TEST_F(Simulator, TokenEndpointAnswersTheRightSecretAndRefusesAWrongOne) {
    const std::string form = "client_id=c&scope=https%3A%2F%2Foutlook.office365.com%2F.default"
                             "&grant_type=client_credentials&client_secret=";
    // The encoded ending decodes to the secret from SetUp: %2B, %26, %3D and %25 give +&=%, and
    // the final plus gives the space.
    const THttpAnswer granted =
        SendForm(simulator_->Port(), "/T1/oauth2/v2.0/token", form + "s%2B%26%3D%25+");
    EXPECT_EQ(granted.status, 200);
    const QJsonObject token = QJsonDocument::fromJson(QByteArray::fromStdString(granted.body)).object();
    EXPECT_FALSE(token.value("access_token").toString().isEmpty());
    EXPECT_EQ(token.value("token_type").toString(), QStringLiteral("Bearer"));
    // toInt gives 0 for anything but a JSON number, so a lifetime sent as a quoted string fails
    // here.
    EXPECT_GT(token.value("expires_in").toInt(), 0);

    // Only the secret differs from the granted request, so the refusal must come from it.
    const THttpAnswer refused = SendForm(simulator_->Port(), "/T1/oauth2/v2.0/token", form + "wrong");
    EXPECT_EQ(refused.status, 400);
    const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(refused.body)).object();
    EXPECT_EQ(error.value("error").toString(), QStringLiteral("invalid_client"));
    EXPECT_TRUE(error.value("error_description").toString().startsWith(QStringLiteral("AADSTS7000215:")));
}

TEST_F(Simulator, ServesWithTheListenersBoundsAndAnswersUnknownPathsWith404) {
    // The path is the one that grants tokens above, so the 102400-byte body is what brings the
    // 413.
    EXPECT_EQ(SendForm(simulator_->Port(), "/T1/oauth2/v2.0/token", std::string(100 * 1024, 'x')).status,
              413);
    EXPECT_EQ(Send("GET", simulator_->Port(), "/T1/unknown").status, 404);
    EXPECT_EQ(Send("GET", simulator_->Port(), "/" + std::string(9000, 't') + "/adminconsent").status, 414);
}

} // namespace
} // namespace orma::test
