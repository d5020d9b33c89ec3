// The client-credentials token request against a token endpoint on loopback, over plain HTTP and TLS.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/platform/HttpServer.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/auth/TokenEndpoint.h"
#include "tests/support/AllocationFaults.h"
#include "tests/support/SystemFaults.h"
#include "tests/support/TestCertificate.h"

#include <QScopeGuard>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

class TokenRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only %1 is filled in here. {tenant} is left for the authenticator to replace, so the
        // path that arrives starts with /T1.
        auth_.SetAccessTokenEndpoint(
            QStringLiteral("http://127.0.0.1:%1/{tenant}/oauth2/v2.0/token").arg(endpoint_.port));
        auth_.SetClientID(QStringLiteral("client-1"));
        auth_.SetClientSecret(QStringLiteral("secret"));
        auth_.SetScope(QStringLiteral("https://outlook.office365.com/.default"));
        auth_.SetTenant(QStringLiteral("T1"));
        // The handlers check their arguments in every test that raises them, and write to one
        // shared list, so a test can compare the order of events as well as their texts.
        auth_.OnOAuthError = [this](QObject* sender, Tov_OAuth20_ErrorType type, const QString& message,
                                    const QString& description) {
            EXPECT_EQ(sender, &auth_);
            EXPECT_EQ(type, Tov_OAuth20_ErrorType::etHTTPProtocolError);
            events_ << QStringLiteral("error %1 | %2").arg(message, description);
        };
        auth_.AccessTokenChangedAction = [this](QObject* sender, Tov_AccessToken& token) {
            EXPECT_EQ(sender, &auth_);
            // The event must hand over the authenticator's own token record, not a copy of it.
            EXPECT_EQ(&token, &auth_.AccessToken());
            events_ << QStringLiteral("action ") + token.Value();
        };
        auth_.OnAccessTokenChanged = [this](QObject*, Tov_AccessToken& token) {
            events_ << QStringLiteral("changed ") + token.Value();
        };
    }

    // Gives the authenticator a recognizable token that expired a day ago. A test calls it before
    // a request that must fail, and ExpectOldToken afterwards shows that neither value nor expiry
    // was touched.
    void KeepOldToken() {
        Tov_AccessToken old;
        old.SetValue(QStringLiteral("old"));
        old.SetExpiry(oldExpiry_);
        auth_.SetAccessToken(old);
    }

    // The token request raises an error whose text holds part.
    void ExpectFetchFails(const std::string& part) {
        // Only std::runtime_error and types derived from it are caught; any other exception leaves
        // the helper and fails the test.
        try {
            auth_.FetchAccessToken();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }

    void ExpectOldToken() {
        EXPECT_EQ(auth_.AccessToken().Value(), QStringLiteral("old"));
        EXPECT_EQ(auth_.AccessToken().Expiry(), oldExpiry_);
    }

    TTokenEndpoint endpoint_;
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth_;
    QStringList events_;
    // Taken once for each fixture, so the later comparison can be exact.
    const QDateTime oldExpiry_ = QDateTime::currentDateTime().addDays(-1);
};

TEST_F(TokenRequest, SuccessFillsTheTokenAndRaisesBothEventsInOrder) {
    endpoint_.answer = R"({"token_type":"Bearer","expires_in":3600,"access_token":"tok-1"})";
    // The expiry is counted from some moment during the call. Times taken before and after it give
    // the bounds: at least before plus 3600 seconds, at most after plus 3600.
    const QDateTime before = QDateTime::currentDateTime();
    auth_.FetchAccessToken();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(endpoint_.path, "/T1/oauth2/v2.0/token");
    EXPECT_EQ(endpoint_.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(endpoint_.body,
              "client_id=client-1&client_secret=secret&scope=https%3A%2F%2Foutlook.office365.com%2F."
              "default&grant_type=client_credentials");
    EXPECT_EQ(auth_.AccessToken().Value(), QStringLiteral("tok-1"));
    EXPECT_GE(auth_.AccessToken().Expiry(), before.addSecs(3600));
    EXPECT_LE(auth_.AccessToken().Expiry(), after.addSecs(3600));
    EXPECT_EQ(events_, (QStringList{"action tok-1", "changed tok-1"}));
}

TEST_F(TokenRequest, EveryFramingOfTheAnswerGivesTheToken) {
    using TMode = TTokenEndpoint::TMode;
    for (const TMode mode : {TMode::Answer, TMode::WithoutLength, TMode::Chunked, TMode::Interim}) {
        SCOPED_TRACE(static_cast<int>(mode));
        endpoint_.mode = mode;
        // The mode's number in the token keeps the token of the previous round from passing for
        // this one. The padding takes the answer past 200 KiB, so the chunked form needs four
        // chunks of up to 64 KiB.
        endpoint_.answer = R"({"access_token":"tok-)" + std::to_string(static_cast<int>(mode)) + R"(",)" +
                           R"("padding":")" + std::string(200 * 1024, 'p') + R"("})";
        auth_.FetchAccessToken();
        EXPECT_EQ(auth_.AccessToken().Value(), QStringLiteral("tok-%1").arg(static_cast<int>(mode)));
    }
}

TEST_F(TokenRequest, SecretAndScopeReachTheServerByteIdentical) {
    // Holds the characters that form encoding treats specially, and one outside ASCII that takes
    // two bytes in UTF-8.
    const QString secret = QStringLiteral("a+b&c=d%e f~\u00e4");
    auth_.SetClientSecret(secret);
    // Placeholders in the scope are filled in like those in the address: client-1 for the first
    // and T1 for the second.
    auth_.SetScope(QStringLiteral("api://{client_id}/{tenant}/.default"));
    endpoint_.answer = R"({"access_token":"t"})";
    auth_.FetchAccessToken();
    EXPECT_EQ(endpoint_.Field("client_secret"), secret.toStdString());
    EXPECT_EQ(endpoint_.Field("scope"), "api://client-1/T1/.default");
    EXPECT_EQ(endpoint_.Field("grant_type"), "client_credentials");
}

TEST_F(TokenRequest, ErrorAnswerBelow500IsReportedAndChangesNothing) {
    KeepOldToken();
    endpoint_.status = 400;
    endpoint_.answer =
        R"({"error":"invalid_client","error_description":"AADSTS7000215: Invalid client secret."})";
    auth_.FetchAccessToken();
    // Below 500 the call returns normally. The event carries the status text as its message and
    // the unchanged body as its description.
    EXPECT_EQ(events_,
              QStringList{QStringLiteral("error Bad Request | ") + QString::fromStdString(endpoint_.answer)});
    ExpectOldToken();
}

TEST_F(TokenRequest, ErrorAnswerFrom500RaisesWithoutEvents) {
    KeepOldToken();
    endpoint_.status = 500;
    endpoint_.answer = R"({"error":"server"})";
    // From 500 on, the exception takes the place of the error event.
    EXPECT_THROW(auth_.FetchAccessToken(), std::runtime_error);
    EXPECT_TRUE(events_.isEmpty());
    ExpectOldToken();
}

// A success that brings no usable token is reported through the error event, with the answer as the
// description, and changes nothing.
TEST_F(TokenRequest, SuccessWithoutAStringAccessTokenIsReportedAsAnError) {
    // All statuses here mean success; the body is what fails: no such field, no JSON, JSON that is
    // no object, nothing at all, a value of another type, or an empty string.
    const struct {
        int status;
        const char* answer;
    } cases[] = {
        {200, R"({"token_type":"Bearer","expires_in":3600})"},
        {200, "not json"},
        {200, "<html><body>Sign in</body></html>"},
        {200, "[1,2]"},
        {200, ""},
        {204, ""},
        {200, R"({"access_token":null,"expires_in":3600})"},
        {200, R"({"access_token":{"value":"t"}})"},
        {200, R"({"access_token":42})"},
        {200, R"({"access_token":""})"},
        {201, R"({"access_token":["t"]})"},
    };
    for (const auto& c : cases) {
        // Set again in every round, so that each case is checked against the old token on its own.
        KeepOldToken();
        events_.clear();
        endpoint_.status = c.status;
        endpoint_.answer = c.answer;
        EXPECT_NO_THROW(auth_.FetchAccessToken()) << c.answer;
        EXPECT_EQ(events_,
                  QStringList{QStringLiteral("error Die Antwort des Token-Endpunkts (%1 %2) enthält kein "
                                             "Zugriffstoken. | %3")
                                  .arg(c.status)
                                  .arg(QString::fromStdString(THttpServer::ReasonPhrase(c.status)),
                                       QString::fromUtf8(c.answer))})
            << c.answer;
        ExpectOldToken();
    }
}

TEST_F(TokenRequest, ExpiresInThatIsNoCountOfSecondsExpiresAtOnce) {
    // A number with a fraction or an exponent is no integer, even where its value is whole.
    for (const char* answer :
         {R"({"access_token":"t","expires_in":"abc"})", R"({"access_token":"t","expires_in":-1})",
          R"({"access_token":"t","expires_in":3600.5})", R"({"access_token":"t","expires_in":null})",
          R"({"access_token":"t","expires_in":""})", R"({"access_token":"t","expires_in":3600.0})",
          R"({"access_token":"t","expires_in":3.6e3})", R"({"access_token":"t","expires_in":1E2})",
          R"({"access_token":"t","expires_in":"3600.0"})",
          R"({"access_token":"t", "expires\u005fin" : 60.0 })",
          R"({"expires_in":60,"access_token":"t","expires_in":6e1})"}) {
        // The old expiry is a valid time, so an invalid one afterwards proves that the answer
        // replaced it. In the last two answers the field's name is written with an escape, or the
        // field comes twice and the later 6e1 counts, not the 60 before it.
        KeepOldToken();
        endpoint_.answer = answer;
        auth_.FetchAccessToken();
        EXPECT_FALSE(auth_.AccessToken().Expiry().isValid()) << answer;
    }
}

TEST_F(TokenRequest, ExpiresInThatIsAnIntegerCountsAsSeconds) {
    for (const char* answer :
         {R"({"access_token":"t","expires_in":60})", R"({"access_token":"t","expires_in":"60"})",
          R"({"access_token":"t","nested":{"expires_in":1.5,"s":"}\","},"expires_in":60})",
          R"({"expires_in":1.5,"access_token":"t","expires_in" :	60 })"}) {
        // The last two answers test where the number is looked for. A field inside a nested object
        // does not count, even next to a string with a brace and an escaped quote, and of two
        // fields at the top level the later one, 60, is used.
        endpoint_.answer = answer;
        const QDateTime before = QDateTime::currentDateTime();
        auth_.FetchAccessToken();
        EXPECT_GE(auth_.AccessToken().Expiry(), before.addSecs(60)) << answer;
        EXPECT_LE(auth_.AccessToken().Expiry(), QDateTime::currentDateTime().addSecs(60)) << answer;
    }
}

TEST_F(TokenRequest, AnswerWithoutExpiresInKeepsTheOldExpiry) {
    KeepOldToken();
    // Leaving the field out differs from sending null: null clears the expiry, as tested above,
    // while absence leaves it alone.
    endpoint_.answer = R"({"access_token":"new"})";
    auth_.FetchAccessToken();
    EXPECT_EQ(auth_.AccessToken().Value(), QStringLiteral("new"));
    EXPECT_EQ(auth_.AccessToken().Expiry(), oldExpiry_);
}

TEST_F(TokenRequest, MissingTenantOrClientIDIsRefusedBeforeSending) {
    auth_.SetTenant(QString());
    try {
        auth_.FetchAccessToken();
        FAIL();
    } catch (const EOAuth2Exception& e) {
        EXPECT_STREQ(e.what(), "An TenantID is needed before an Access Token can be requested");
    }
    // The tenant has to be set again, or its check would raise first and hide the one for the
    // client ID.
    auth_.SetTenant(QStringLiteral("T1"));
    auth_.SetClientID(QString());
    try {
        auth_.FetchAccessToken();
        FAIL();
    } catch (const EOAuth2Exception& e) {
        EXPECT_STREQ(e.what(), "An ClientID is needed before a token can be requested");
    }
    EXPECT_EQ(endpoint_.requests, 0);
}

TEST_F(TokenRequest, TransportFailureRaisesAndKeepsTheToken) {
    KeepOldToken();
    // Relies on nothing listening on port 1 of the loopback address.
    auth_.SetAccessTokenEndpoint(QStringLiteral("http://127.0.0.1:1/token"));
    EXPECT_THROW(auth_.FetchAccessToken(), std::runtime_error);
    ExpectOldToken();
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(TokenRequest, OverTlsOnlyAnEndpointWithATrustedCertificateGetsTheSecret) {
    const TTestCertificate certificate;
    ASSERT_FALSE(certificate.certificate.isNull());
    const QSslConfiguration server = certificate.Server();
    TTokenEndpoint secure(&server);
    secure.answer = R"({"access_token":"over-tls"})";
    auth_.SetAccessTokenEndpoint(
        QStringLiteral("https://127.0.0.1:%1/{tenant}/oauth2/v2.0/token").arg(secure.port));
    KeepOldToken();
    // The certificate is not trusted yet, so the handshake fails before the form is sent. That is
    // why the endpoint has counted no request.
    ExpectFetchFails("failed");
    ExpectOldToken();
    EXPECT_EQ(secure.requests, 0);

    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = system;
    trusting.addCaCertificate(certificate.certificate);
    // The default configuration belongs to the whole process. The guard puts the saved one back
    // even if the request below throws, so later tests do not trust this certificate.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(system); });
    // Endpoint and certificate are the same as in the failed attempt; only the trust has changed.
    auth_.FetchAccessToken();
    EXPECT_EQ(auth_.AccessToken().Value(), QStringLiteral("over-tls"));
    EXPECT_EQ(secure.path, "/T1/oauth2/v2.0/token");
    EXPECT_EQ(secure.Field("client_secret"), "secret");
}

TEST_F(TokenRequest, EndpointThatNeverAnswersRaisesAfterTheTimeout) {
    KeepOldToken();
    endpoint_.mode = TTokenEndpoint::TMode::Hang;
    // Bounds the wait, since the endpoint neither answers nor closes.
    auth_.SetTokenRequestTimeout(std::chrono::milliseconds(300));
    EXPECT_THROW(auth_.FetchAccessToken(), std::runtime_error);
    ExpectOldToken();
}

TEST_F(TokenRequest, TricklingEndpointRaisesAtTheDeadlineOfTheWholeExchange) {
    KeepOldToken();
    endpoint_.mode = TTokenEndpoint::TMode::Trickle;
    // 223 bytes at one every 50 ms would take about 11 seconds. Data keeps arriving all along, so
    // only a limit on the whole exchange can end it after 300 ms.
    endpoint_.answer = R"({"access_token":"late"})" + std::string(200, ' ');
    auth_.SetTokenRequestTimeout(std::chrono::milliseconds(300));
    ExpectFetchFails("within 300 ms");
    // The endpoint was still sending: every byte came within the old per-read timeout.
    EXPECT_TRUE(WaitFor([&] { return endpoint_.answerCutOff; }, std::chrono::seconds(5)));
    ExpectOldToken();
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(TokenRequest, RedirectIsAnErrorAndTheSecretGoesNowhereElse) {
    KeepOldToken();
    TTokenEndpoint elsewhere;
    // Were a redirect followed, this token would replace the old one, and both the request count
    // and ExpectOldToken would show it.
    elsewhere.answer = R"({"access_token":"stolen"})";
    for (const int status : {301, 302, 303, 307, 308}) {
        endpoint_.status = status;
        endpoint_.headers = {{"Location", "http://127.0.0.1:" + std::to_string(elsewhere.port) + "/token"}};
        SCOPED_TRACE(status);
        ExpectFetchFails(std::to_string(status));
    }
    // One request for each of the five statuses: the endpoint is not asked again after a redirect.
    EXPECT_EQ(endpoint_.requests, 5);
    EXPECT_EQ(elsewhere.requests, 0);
    ExpectOldToken();
    EXPECT_TRUE(events_.isEmpty());
}

// One way of sending an answer that is too large; name becomes the last part of the test's name.
struct TOversizedAnswer {
    const char* name;
    TTokenEndpoint::TMode mode;
};

class TokenRequestOversized : public TokenRequest, public ::testing::WithParamInterface<TOversizedAnswer> {};

TEST_P(TokenRequestOversized, AnswerOf5MBRaisesAClearError) {
    KeepOldToken();
    endpoint_.mode = GetParam().mode;
    // A little over 5,242,880 bytes, five times the limit named in the error. HugeChunk never
    // sends this text; there the announced size alone exceeds the limit.
    endpoint_.answer = R"({"access_token":"big","padding":")" + std::string(5 * 1024 * 1024, 'p') + R"("})";
    ExpectFetchFails("larger than 1048576 bytes");
    ExpectOldToken();
    EXPECT_TRUE(events_.isEmpty());
}

// googletest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenRequestOversized,
    ::testing::Values(TOversizedAnswer{"WithItsLength", TTokenEndpoint::TMode::Answer},
                      TOversizedAnswer{"EndedByClosing", TTokenEndpoint::TMode::WithoutLength},
                      TOversizedAnswer{"Chunked", TTokenEndpoint::TMode::Chunked},
                      // refused as announced, before any of its data
                      TOversizedAnswer{"OneHugeChunk", TTokenEndpoint::TMode::HugeChunk}),
    [](const auto& info) { return std::string(info.param.name); });

// A declared length is refused as it is read, before any of the body is stored: the process's address
// space may not grow by 64 MiB meanwhile, whether memory would be touched or only reserved.
TEST_F(TokenRequest, DeclaredLengthBeyondTheCapIsRefusedWithoutReservingIt) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer maps its shadow memory as the program runs";
#endif
    KeepOldToken();
    endpoint_.mode = TTokenEndpoint::TMode::Raw;
    for (const char* length : {"9999999990", "1000000000000000"}) {
        SCOPED_TRACE(length);
        // Header and first body byte in one piece, as one read brings them.
        endpoint_.answer = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n{";
        const TAddressSpaceGrowthLimit bound(64 * 1024 * 1024);
        ExpectFetchFails("larger than 1048576 bytes");
    }
    ExpectOldToken();
    EXPECT_TRUE(events_.isEmpty());
}

// Only a final status of 100 to 599 is HTTP; of those only a success brings a token.
TEST_F(TokenRequest, StatusOutsideTheSuccessesNeverGivesAToken) {
    const std::string token = R"({"access_token":"t"})";
    const std::string length = "Content-Length: " + std::to_string(token.size()) + "\r\n\r\n";
    const struct {
        std::string answer;
        const char* failure;  // the raised error's text, or none
        const char* reported; // what the error event reports, or none
    } cases[] = {
        {"HTTP/1.1 030 X\r\n" + length + token, "status 30 lies outside 100 to 599", nullptr},
        {"HTTP/1.0 000 \r\n\r\n" + token, "status 0 lies outside 100 to 599", nullptr},
        {"HTTP/1.0 000\r\n\r\n" + token, "no valid HTTP: bad status", nullptr},
        {"HTTP/1.1 600 Beyond\r\n" + length + token, "status 600 lies outside 100 to 599", nullptr},
        {"HTTP/1.1 101 Switching Protocols\r\n\r\n" + token, nullptr, "error Switching Protocols | "},
        {"HTTP/1.1 401 Unauthorized\r\n" + length + token, nullptr, "error Unauthorized | "},
    };
    endpoint_.mode = TTokenEndpoint::TMode::Raw;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        KeepOldToken();
        events_.clear();
        endpoint_.answer = c.answer;
        if (c.failure)
            ExpectFetchFails(c.failure);
        else
            EXPECT_NO_THROW(auth_.FetchAccessToken());
        EXPECT_EQ(events_.join(u'\n').toStdString().find(c.reported ? c.reported : "<none>") == 0,
                  c.reported != nullptr)
            << events_.join(u'\n').toStdString();
        ExpectOldToken();
    }
}

// Memory that runs out while the answer arrives is a refusal through the error event, not an exception
// that would reach the event loop.
TEST_F(TokenRequest, AnswerThatCannotBeHeldIsReportedThroughTheErrorEvent) {
    KeepOldToken();
    endpoint_.answer = R"({"access_token":"big","padding":")" + std::string(900 * 1024, 'p') + R"("})";
    const TFailLargeAllocations failing(256 * 1024);
    EXPECT_NO_THROW(auth_.FetchAccessToken());
    EXPECT_GT(failing.Failures(), 0);
    ASSERT_EQ(events_.size(), 1);
    EXPECT_TRUE(
        events_[0].startsWith(u"error Für die Antwort des Token-Endpunkts reicht der Arbeitsspeicher nicht"))
        << events_[0].toStdString();
    ExpectOldToken();
}

TEST_F(TokenRequest, RefreshRequestsOnlyWhenTheTokenHasExpired) {
    endpoint_.answer = R"({"access_token":"t","expires_in":3600})";
    // A new authenticator has no valid expiry, so the first call requests a token. That one lasts
    // 3600 seconds, so the second call sends nothing.
    auth_.RefreshAccessTokenIfRequired();
    EXPECT_EQ(endpoint_.requests, 1);
    auth_.RefreshAccessTokenIfRequired();
    EXPECT_EQ(endpoint_.requests, 1);
    Tov_AccessToken expired;
    // One second in the past is enough to count as expired.
    expired.SetExpiry(QDateTime::currentDateTime().addSecs(-1));
    auth_.SetAccessToken(expired);
    auth_.RefreshAccessTokenIfRequired();
    EXPECT_EQ(endpoint_.requests, 2);
}

TEST(AccessToken, AssignCopiesIntoTheOwnedRecord) {
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth;
    // Kept across the assignment: the record must stay at the same address, so a reference
    // obtained earlier sees the new value and expiry.
    Tov_AccessToken* owned = &auth.AccessToken();
    EXPECT_TRUE(owned->Value().isEmpty());
    EXPECT_FALSE(owned->Expiry().isValid());
    Tov_AccessToken other;
    other.SetValue(QStringLiteral("v"));
    other.SetExpiry(QDateTime(QDate(2030, 1, 2), QTime(3, 4)));
    auth.SetAccessToken(other);
    EXPECT_EQ(&auth.AccessToken(), owned);
    EXPECT_EQ(owned->Value(), QStringLiteral("v"));
    EXPECT_EQ(owned->Expiry(), other.Expiry());
}

} // namespace
} // namespace orma::test
