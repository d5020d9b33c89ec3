// The consent redirect as it reaches a real listener on loopback from a real HTTP client.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace orma::test {
namespace {

class ConsentRedirect : public ::testing::Test {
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

    // The state as it travels in the URI: the local state, encoded.
    static std::string SentState(const QString& url) {
        const QString query = url.mid(url.indexOf(QLatin1Char('?')) + 1);
        for (const QString& pair : query.split(QLatin1Char('&')))
            if (pair.startsWith(QLatin1String("state=")))
                return pair.mid(6).toStdString();
        return {};
    }

    // One Authenticate during which each target (with "{state}" filled in) is requested in turn; the
    // answers' bodies are kept in answers_.
    QStringList Consent(const std::vector<std::string>& targets) {
        answers_.clear();
        log_.whileShown = [&](const QString& url) {
            for (std::string target : targets) {
                if (const auto at = target.find("{state}"); at != std::string::npos)
                    target.replace(at, 7, SentState(url));
                const THttpAnswer answer = Send("GET", port_, target);
                EXPECT_EQ(answer.status, 200) << target;
                answers_.push_back(answer.body);
            }
        };
        log_.events.clear();
        auth_.Authenticate();
        log_.whileShown = nullptr;
        return log_.events;
    }

    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth_;
    std::vector<std::string> answers_;
};

const std::string DefaultAnswer = "<HTML><BODY><B>200 OK</B></BODY></HTML>";

std::string Heading(const std::string& page) {
    const size_t start = page.find("<h1>");
    const size_t end = page.find("</h1>");
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : page.substr(start + 4, end - start - 4);
}

struct TRedirectCase {
    const char* name;
    std::string target;
    QStringList between; // events between "shown" and the window's end
    bool closes;         // closed by the redirect, else the user closes it
};

const QString Closed = QStringLiteral("closed");

const std::vector<TRedirectCase> RedirectCases = {
    {"consent True", "/?admin_consent=True&tenant=T1&state={state}", {"tenant T1"}, true},
    {"consent 1", "/?admin_consent=1&tenant=T1&state={state}", {"tenant T1"}, true},
    {"consent true in lower case", "/?admin_consent=true&tenant=T1&state={state}", {"tenant T1"}, true},
    {"consent yes is no Boolean", "/?admin_consent=yes&tenant=T1&state={state}", {}, true},
    {"consent nan is no Boolean", "/?admin_consent=nan&tenant=T1&state={state}", {}, true},
    {"consent inf is no Boolean", "/?admin_consent=inf&tenant=T1&state={state}", {}, true},
    {"consent False", "/?admin_consent=False&tenant=T1&state={state}", {}, true},
    {"consent 0", "/?admin_consent=0&tenant=T1&state={state}", {}, true},
    {"consent without tenant", "/?admin_consent=True&state={state}", {}, true},
    {"consent with empty tenant", "/?admin_consent=True&tenant=&state={state}", {"tenant "}, true},
    {"error with description",
     "/?error=access_denied&error_description=D%20x&state={state}",
     {"error access_denied | D%20x"},
     true},
    {"error without description", "/?error=access_denied&state={state}", {"error access_denied | "}, true},
    {"empty error", "/?error=&error_description=D&state={state}", {}, true},
    {"error together with consent",
     "/?error=access_denied&error_description=D&admin_consent=True&tenant=T2&state={state}",
     {"error access_denied | D", "tenant T2"},
     true},
    {"platform's error shape",
     "/?error=access_denied&error_description=AADSTS65004%3a+User+declined.%0d%0aTrace+ID%3a+1&admin_consent="
     "True"
     "&state={state}",
     {"error access_denied | AADSTS65004%3a+User+declined.%0d%0aTrace+ID%3a+1"},
     true},
    {"description with CR LF escapes and plus",
     "/?error=e&error_description=a%0D%0Ab+c&state={state}",
     {"error e | a%0D%0Ab+c"},
     true},
    {"error without state", "/?error=access_denied&error_description=D", {}, false},
    {"neither error nor consent", "/?state={state}", {}, true},
    {"no state", "/?admin_consent=True&tenant=T1", {}, false},
    {"state of another attempt",
     "/?admin_consent=True&tenant=T1&state=e0FBQUFBQUFBLUFBQUEtQUFBQS1BQUFBLUFBQUFBQUFBQUFBQX0%3D",
     {},
     false},
    {"no query", "/", {}, false},
    {"empty query", "/?", {}, false},
    {"favicon", "/favicon.ico", {}, false},
    {"path with trailing slash",
     "/callback/?admin_consent=True&tenant=T1&state={state}",
     {"tenant T1"},
     true},
    {"semicolon separator", "/?admin_consent=True;tenant=T1;state={state}", {"tenant T1"}, true},
    {"escapes and plus passed on raw",
     "/?admin_consent=True&tenant=a%2Fb+c%41&state={state}",
     {"tenant a%2Fb+c%41"},
     true},
    {"first of two equal names",
     "/?admin_consent=True&tenant=T1&tenant=T2&state={state}",
     {"tenant T1"},
     true},
    {"names are case-sensitive", "/?Admin_Consent=True&tenant=T1&state={state}", {}, true},
    {"name without value", "/?admin_consent&tenant=T1&state={state}", {}, true},
    {"piece beginning with =", "/?=admin_consent=True&tenant=T1&state={state}", {}, true},
    {"raw bytes are escaped by the parser",
     "/?admin_consent=True&tenant=a\"<>'b&state={state}",
     {"tenant a%22%3C%3E%27b"},
     true},
};

class ConsentRedirectCases : public ConsentRedirect, public ::testing::WithParamInterface<TRedirectCase> {};

TEST_P(ConsentRedirectCases, EventsAndWindow) {
    const TRedirectCase& c = GetParam();
    QStringList expected = QStringList{QStringLiteral("size 1000x900"), QStringLiteral("shown")} + c.between;
    expected << (c.closes ? QStringList{Closed, QStringLiteral("destroyed")} : QStringList{"user-closed"});
    EXPECT_EQ(Consent({c.target}), expected);
    // The browser gets the result page exactly when the state matched, else the default answer.
    ASSERT_EQ(answers_.size(), 1u);
    if (c.closes)
        EXPECT_FALSE(Heading(answers_[0]).empty()) << answers_[0];
    else
        EXPECT_EQ(answers_[0], DefaultAnswer);
}

TEST_F(ConsentRedirect, ResultPageSaysWhatHappenedAndEchoesNothingUnescaped) {
    struct TPageCase {
        std::string target;
        std::string heading;
        std::string shows; // "" when nothing from the query is shown
    };
    const std::vector<TPageCase> cases = {
        {"/?admin_consent=True&tenant=T1&state={state}", "Berechtigungen erteilt", ""},
        {"/?error=access_denied&error_description=D&state={state}", "Berechtigungen nicht erteilt",
         "<code>access_denied</code>"},
        {"/?error=access_denied&admin_consent=True&tenant=T1&state={state}", "Berechtigungen nicht erteilt",
         "<code>access_denied</code>"},
        {"/?error=a\"<b>'&state={state}", "Berechtigungen nicht erteilt", "<code>a%22%3Cb%3E%27</code>"},
        {"/?admin_consent=nan&tenant=T1&state={state}", "Anmeldung beendet", ""},
        {"/?state={state}", "Anmeldung beendet", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Consent({c.target});
        ASSERT_EQ(answers_.size(), 1u);
        const std::string& page = answers_[0];
        EXPECT_EQ(Heading(page), c.heading);
        EXPECT_NE(page.find("Tab jetzt schlie\xC3\x9F"
                            "en"),
                  std::string::npos);
        if (!c.shows.empty())
            EXPECT_NE(page.find(c.shows), std::string::npos) << page;
        EXPECT_EQ(page.find("T1"), std::string::npos) << "the tenant is the program's to show";
        EXPECT_EQ(page.find("<b>"), std::string::npos);
    }
}

TEST_F(ConsentRedirect, TenantThatMayNotStandInAURIDoesNotStopLaterConsents) {
    Consent({"/?admin_consent=True&tenant=a{b|c^d%&state={state}"});
    EXPECT_EQ(auth_.Tenant(), QStringLiteral("a{b|c^d%"));
    EXPECT_EQ(Consent({"/?admin_consent=True&tenant=T2&state={state}"}),
              (QStringList{"size 1000x900", "shown", "tenant T2", Closed, "destroyed"}));
    EXPECT_TRUE(log_.urls.last().startsWith(
        QStringLiteral("https://login.example.test/a%7Bb%7Cc%5Ed%25/adminconsent?")))
        << log_.urls.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ConsentRedirectCases, ::testing::ValuesIn(RedirectCases), test::TRowName());

TEST_F(ConsentRedirect, StateWithLowerCaseEscapeDoesNotMatch) {
    log_.whileShown = [&](const QString& url) {
        std::string state = SentState(url);
        ASSERT_TRUE(state.ends_with("%3D"));
        state.back() = 'd';
        EXPECT_EQ(Send("GET", port_, "/?admin_consent=True&tenant=T9&state=" + state).status, 200);
    };
    auth_.Authenticate();
    EXPECT_EQ(log_.events, (QStringList{"size 1000x900", "shown", "user-closed"}));
    EXPECT_TRUE(auth_.Tenant().isEmpty());
}

TEST_F(ConsentRedirect, TenantIsKeptAndUsedByLaterRequests) {
    Consent({"/?admin_consent=True&tenant=T1&state={state}"});
    EXPECT_EQ(auth_.Tenant(), QStringLiteral("T1"));
    Consent({"/?error=access_denied&state={state}"});
    EXPECT_EQ(auth_.Tenant(), QStringLiteral("T1"));
    EXPECT_TRUE(log_.urls.last().startsWith(QStringLiteral("https://login.example.test/T1/adminconsent?")));
}

TEST_F(ConsentRedirect, UserClosedWindowIsShownAgainAndEachAttemptHasItsOwnState) {
    EXPECT_EQ(Consent({"/favicon.ico"}), (QStringList{"size 1000x900", "shown", "user-closed"}));
    EXPECT_EQ(Consent({}), (QStringList{"shown", "user-closed"}));
    EXPECT_EQ(log_.created, 1);
    ASSERT_EQ(log_.urls.size(), 2);
    EXPECT_NE(SentState(log_.urls[0]), SentState(log_.urls[1]));
    // A redirect carrying the first attempt's state no longer counts.
    const std::string oldState = SentState(log_.urls[0]);
    EXPECT_EQ(Consent({"/?admin_consent=True&tenant=T1&state=" + oldState}),
              (QStringList{"shown", "user-closed"}));
}

TEST_F(ConsentRedirect, WindowClosedByRedirectIsReplacedByANewOne) {
    Consent({"/?state={state}"});
    EXPECT_EQ(Consent({"/?state={state}"}), (QStringList{"size 1000x900", "shown", "closed", "destroyed"}));
    EXPECT_EQ(log_.created, 2);
}

TEST_F(ConsentRedirect, OnlyTheFirstOfTwoConcurrentRedirectsClosesTheWindow) {
    log_.whileShown = [&](const QString& url) {
        const std::string state = SentState(url);
        std::vector<int> statuses(2);
        std::thread first(
            [&] { statuses[0] = Send("GET", port_, "/?admin_consent=True&tenant=A&state=" + state).status; });
        std::thread second(
            [&] { statuses[1] = Send("GET", port_, "/?admin_consent=True&tenant=B&state=" + state).status; });
        first.join();
        second.join();
        EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
    };
    log_.events.clear();
    auth_.Authenticate();
    EXPECT_EQ(log_.events.count(Closed), 1);
    EXPECT_EQ(log_.events.count(QStringLiteral("destroyed")), 1);
    // Both matched the state; their steps ran one after the other, the second found no window.
    ASSERT_EQ(log_.events.filter(QStringLiteral("tenant ")).size(), 2);
    EXPECT_EQ(auth_.Tenant(), log_.events.filter(QStringLiteral("tenant ")).last().mid(7));
}

TEST_F(ConsentRedirect, FailingEventHandlerIsShownAndTheWindowStillCloses) {
    ShownErrors().clear();
    auth_.OnOAuthError = [](QObject*, Tov_OAuth20_ErrorType, const QString&, const QString&) {
        throw std::runtime_error("handler failed");
    };
    const QStringList events = Consent({"/?error=e&admin_consent=True&tenant=T1&state={state}"});
    EXPECT_TRUE(events.contains("tenant T1"));
    EXPECT_TRUE(events.contains(Closed));
    EXPECT_EQ(ShownErrors(), QStringList{"handler failed"});
}

TEST_F(ConsentRedirect, RedirectWithoutWindowChangesOnlyTheTenant) {
    Consent({"/?state={state}"});
    const std::string state = SentState(log_.urls.last());
    log_.events.clear();
    EXPECT_EQ(Send("GET", port_, "/?admin_consent=True&tenant=T5&state=" + state).status, 200);
    ASSERT_TRUE(WaitFor([&] { return !log_.events.isEmpty(); }));
    EXPECT_EQ(log_.events, QStringList{"tenant T5"});
}

} // namespace
} // namespace orma::test
