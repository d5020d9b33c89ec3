// The consent redirect as it reaches a real listener on loopback from a real HTTP client.
#include "tests/auth/ConsentFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace orma::test {
namespace {

class ConsentRedirect : public TConsentFixture {
protected:
    // target with "{state}" and "{port}" filled in.
    std::string Filled(std::string target, const QString& url) const {
        // Replaces the first occurrence of each placeholder and leaves a target without them
        // alone. The state goes in exactly as it stands in the URL, still percent-encoded, because
        // that raw text is what the listener compares.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{state}", StateIn(url)},
                                          {"{port}", std::to_string(port_)}})
            if (const auto at = target.find(name); at != std::string::npos)
                target.replace(at, name.size(), value);
        return target;
    }

    // One Authenticate during which each target (with "{state}" filled in) is requested in turn, with
    // the Host field hostField ("{port}" filled in) or the one naming the listener; the answers'
    // bodies are kept in answers_.
    QStringList Consent(const std::vector<std::string>& targets, const std::string& hostField = {}) {
        // Both this list and the event log start empty for each call, so a test may call Consent
        // several times and look at the last attempt alone.
        answers_.clear();
        log_.whileShown = [&](const QString& url) {
            for (const std::string& target : targets) {
                const THttpAnswer answer =
                    Send("GET", port_, Filled(target, url), "127.0.0.1",
                         hostField.empty() ? std::nullopt : std::optional(Filled(hostField, url)));
                EXPECT_EQ(answer.status, 200) << target;
                answers_.push_back(answer.body);
            }
        };
        log_.events.clear();
        auth_.Authenticate();
        // The callback refers to this call's parameters, which are gone after the return. A later
        // Authenticate must not run it.
        log_.whileShown = nullptr;
        return log_.events;
    }

    std::vector<std::string> answers_;
};

const std::string kDefaultAnswer = "<HTML><BODY><B>200 OK</B></BODY></HTML>";

struct TRedirectCase {
    const char* name;
    std::string target;
    QStringList between; // events between "shown" and the window's end
    bool closes;         // closed by the redirect, else the user closes it
    std::string host{};  // the Host field, "{port}" filled in; empty: one naming the listener
};

const QString kClosed = QStringLiteral("closed");
// The error box for a consent whose tenant is no tenant ID.
const QString kNoTenantId = QStringLiteral("error %1 | ").arg(NoValidTenantIdMessage());
const std::string kLongText(8000, 'x');

const std::vector<TRedirectCase> kRedirectCases = {
    {"consent True",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true},
    {"consent 1",
     "/?admin_consent=1&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true},
    {"consent true in lower case",
     "/?admin_consent=true&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true},
    {"consent yes is no Boolean",
     "/?admin_consent=yes&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"consent nan is no Boolean",
     "/?admin_consent=nan&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"consent inf is no Boolean",
     "/?admin_consent=inf&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"consent False",
     "/?admin_consent=False&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"consent 0", "/?admin_consent=0&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}", {}, true},
    {"consent without tenant", "/?admin_consent=True&state={state}", {}, true},
    {"tenant ID in upper case, shown as received",
     "/?admin_consent=True&tenant=9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D&state={state}",
     {"tenant 9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D"},
     true},
    {"empty tenant is no tenant ID", "/?admin_consent=True&tenant=&state={state}", {kNoTenantId}, true},
    {"markup is no tenant ID", "/?admin_consent=True&tenant=<b>EVIL</b>&state={state}", {kNoTenantId}, true},
    {"8000 characters are no tenant ID",
     "/?admin_consent=True&tenant=" + kLongText + "&state={state}",
     {kNoTenantId},
     true},
    {"percent escapes are no tenant ID",
     "/?admin_consent=True&tenant=%0D%0Aline2%00nul&state={state}",
     {kNoTenantId},
     true},
    {"escaped tenant ID is no tenant ID",
     "/?admin_consent=True&tenant=%30f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {kNoTenantId},
     true},
    {"tenant ID in braces is no tenant ID",
     "/?admin_consent=True&tenant=%7B0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0%7D&state={state}",
     {kNoTenantId},
     true},
    {"tenant ID without hyphens is no tenant ID",
     "/?admin_consent=True&tenant=0f1e2d3c4b5a49788796a5b4c3d2e1f0&state={state}",
     {kNoTenantId},
     true},
    {"tenant ID with a character too many",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f00&state={state}",
     {kNoTenantId},
     true},
    {"tenant ID with a letter beyond F",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1fg&state={state}",
     {kNoTenantId},
     true},
    {"error with description",
     "/?error=access_denied&error_description=D%20x&state={state}",
     {"error access_denied | D%20x"},
     true},
    {"error without description", "/?error=access_denied&state={state}", {"error access_denied | "}, true},
    {"empty error", "/?error=&error_description=D&state={state}", {}, true},
    {"error together with consent takes no tenant",
     "/?error=access_denied&error_description=D&admin_consent=True&tenant=9A8B7C6D-5E4F-4A3B-8C2D-"
     "1E0F9A8B7C6D&state={state}",
     {"error access_denied | D"},
     true},
    {"error after consent takes no tenant",
     "/?admin_consent=True&tenant=9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D&error=server_error&state={state}",
     {"error server_error | "},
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
    {"no state", "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0", {}, false},
    {"state of another attempt",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state="
     "e0FBQUFBQUFBLUFBQUEtQUFBQS1BQUFBLUFBQUFBQUFBQUFBQX0%3D",
     {},
     false},
    {"no query", "/", {}, false},
    {"empty query", "/?", {}, false},
    {"favicon", "/favicon.ico", {}, false},
    {"another path",
     "/callback/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false},
    {"favicon with the query",
     "/favicon.ico?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false},
    {"path that only begins like the registered one",
     "//?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false},
    {"foreign Host",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false,
     "evil.example"},
    {"foreign Host with the listener's port",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false,
     "evil.example:{port}"},
    {"Host without the port",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false,
     "localhost"},
    {"Host with another port",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     false,
     "localhost:1"},
    {"Host 127.0.0.1",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true,
     "127.0.0.1:{port}"},
    {"Host [::1]",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true,
     "[::1]:{port}"},
    {"Host in upper case",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true,
     "LOCALHOST:{port}"},
    {"semicolon separator",
     "/?admin_consent=True;tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0;state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true},
    {"escapes and plus passed on raw",
     "/?error=e&error_description=a%2Fb+c%41&state={state}",
     {"error e | a%2Fb+c%41"},
     true},
    {"first of two equal names",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&tenant=9A8B7C6D-5E4F-4A3B-8C2D-"
     "1E0F9A8B7C6D&state={state}",
     {"tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
     true},
    {"names are case-sensitive",
     "/?Admin_Consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"name without value",
     "/?admin_consent&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"piece beginning with =",
     "/?=admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     {},
     true},
    {"raw bytes are escaped by the parser",
     "/?error=e&error_description=a\"<>'b&state={state}",
     {"error e | a%22%3C%3E%27b"},
     true},
};

class ConsentRedirectCases : public ConsentRedirect, public ::testing::WithParamInterface<TRedirectCase> {};

TEST_P(ConsentRedirectCases, EventsAndWindow) {
    const TRedirectCase& c = GetParam();
    QStringList expected = QStringList{QStringLiteral("size 1000x900"), QStringLiteral("shown")} + c.between;
    expected << (c.closes ? QStringList{kClosed, QStringLiteral("destroyed")} : QStringList{"user-closed"});
    EXPECT_EQ(Consent({c.target}, c.host), expected);
    // The browser gets the result page exactly when the state matched, else the default answer.
    ASSERT_EQ(answers_.size(), 1u);
    if (c.closes)
        EXPECT_FALSE(Heading(answers_[0]).empty()) << answers_[0];
    else
        EXPECT_EQ(answers_[0], kDefaultAnswer);
}

TEST_F(ConsentRedirect, ResultPageSaysWhatHappenedAndEchoesNothingUnescaped) {
    struct TPageCase {
        std::string target;
        std::string heading;
        std::string shows; // "" when nothing from the query is shown
    };
    // An error decides the heading even when a consent comes with it, as the third row shows. In
    // the fourth, the quote, angle brackets and apostrophe reach the page as %22, %3C, %3E and
    // %27. An invalid tenant has a heading of its own, and a matching state without a usable
    // result just ends the sign-in.
    const std::vector<TPageCase> cases = {
        {"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
         "Berechtigungen erteilt", ""},
        {"/?error=access_denied&error_description=D&state={state}", "Berechtigungen nicht erteilt",
         "<code>access_denied</code>"},
        {"/?error=access_denied&admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
         "Berechtigungen nicht erteilt", "<code>access_denied</code>"},
        {"/?error=a\"<b>'&state={state}", "Berechtigungen nicht erteilt", "<code>a%22%3Cb%3E%27</code>"},
        {"/?admin_consent=True&tenant=<b>x</b>&state={state}", "Anmeldung fehlgeschlagen", ""},
        {"/?admin_consent=nan&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}", "Anmeldung beendet",
         ""},
        {"/?state={state}", "Anmeldung beendet", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The rows share one authenticator, which works because each call is a new attempt with
        // its own state.
        Consent({c.target});
        ASSERT_EQ(answers_.size(), 1u);
        const std::string& page = answers_[0];
        EXPECT_EQ(Heading(page), c.heading);
        // The literal is split because a hex escape takes as many hex digits as follow, and "e" is
        // one. Joined, it would no longer be the two UTF-8 bytes of the letter.
        EXPECT_NE(page.find("Tab jetzt schlie\xC3\x9F"
                            "en"),
                  std::string::npos);
        if (!c.shows.empty()) {
            EXPECT_NE(page.find(c.shows), std::string::npos) << page;
        }
        EXPECT_EQ(page.find("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"), std::string::npos)
            << "the tenant is the program's to show";
        // The page has no bold tag of its own, so one found here would have come unescaped from
        // the query.
        EXPECT_EQ(page.find("<b>"), std::string::npos);
    }
}

TEST_F(ConsentRedirect, TenantThatMayNotStandInAURIDoesNotStopLaterConsents) {
    auth_.SetTenant(QStringLiteral("a{b|c^d%"));
    EXPECT_EQ(Consent({"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}"}),
              (QStringList{"size 1000x900", "shown", "tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0", kClosed,
                           "destroyed"}));
    EXPECT_TRUE(log_.urls.last().startsWith(
        QStringLiteral("https://login.example.test/a%7Bb%7Cc%5Ed%25/adminconsent?")))
        << log_.urls.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ConsentRedirectCases, ::testing::ValuesIn(kRedirectCases), test::TRowName());

// States are compared as raw text. "%3d" and "%3D" decode to the same character, but the listener
// does not decode them, so the changed case alone is a mismatch.
TEST_F(ConsentRedirect, StateWithLowerCaseEscapeDoesNotMatch) {
    log_.whileShown = [&](const QString& url) {
        std::string state = StateIn(url);
        // The state ends in one escaped "=", so replacing the last character changes the case of a
        // hex digit and nothing else.
        ASSERT_TRUE(state.ends_with("%3D"));
        state.back() = 'd';
        EXPECT_EQ(Send("GET", port_, "/?admin_consent=True&tenant=T9&state=" + state).status, 200);
    };
    auth_.Authenticate();
    // T9 is no tenant ID, yet no error entry appears: the state is checked before the tenant is
    // looked at.
    EXPECT_EQ(log_.events, (QStringList{"size 1000x900", "shown", "user-closed"}));
    EXPECT_TRUE(auth_.Tenant().isEmpty());
}

TEST_F(ConsentRedirect, TenantIsKeptAndUsedByLaterRequests) {
    Consent({"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}"});
    EXPECT_EQ(auth_.Tenant(), QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"));
    // A refused consent must leave the tenant from the earlier success in place.
    Consent({"/?error=access_denied&state={state}"});
    EXPECT_EQ(auth_.Tenant(), QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"));
    // The stored tenant now fills "{tenant}" where the first attempt had "organizations".
    EXPECT_TRUE(log_.urls.last().startsWith(
        QStringLiteral("https://login.example.test/0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0/adminconsent?")));
}

TEST_F(ConsentRedirect, UserClosedWindowIsShownAgainAndEachAttemptHasItsOwnState) {
    EXPECT_EQ(Consent({"/favicon.ico"}), (QStringList{"size 1000x900", "shown", "user-closed"}));
    // Without a "size" event this is the same window shown again, which the count of one created
    // window confirms.
    EXPECT_EQ(Consent({}), (QStringList{"shown", "user-closed"}));
    EXPECT_EQ(log_.created, 1);
    ASSERT_EQ(log_.urls.size(), 2);
    EXPECT_NE(StateIn(log_.urls[0]), StateIn(log_.urls[1]));
    // A redirect carrying the first attempt's state no longer counts.
    const std::string oldState = StateIn(log_.urls[0]);
    // This third attempt has a state of its own, so the first one's is refused and the window
    // waits for the user.
    EXPECT_EQ(Consent({"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state=" + oldState}),
              (QStringList{"shown", "user-closed"}));
}

TEST_F(ConsentRedirect, WindowClosedByRedirectIsReplacedByANewOne) {
    Consent({"/?state={state}"});
    // The first redirect discarded its window, so this attempt makes and sizes a second one.
    // Compare the window a user closes, which is kept.
    EXPECT_EQ(Consent({"/?state={state}"}), (QStringList{"size 1000x900", "shown", "closed", "destroyed"}));
    EXPECT_EQ(log_.created, 2);
}

TEST_F(ConsentRedirect, OnlyTheFirstOfTwoConcurrentRedirectsCounts) {
    std::vector<std::string> bodies(2);
    log_.whileShown = [&](const QString& url) {
        const std::string state = StateIn(url);
        std::thread first([&] {
            bodies[0] =
                Send("GET", port_,
                     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state=" + state)
                    .body;
        });
        std::thread second([&] {
            bodies[1] =
                Send("GET", port_,
                     "/?admin_consent=True&tenant=0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0&state=" + state)
                    .body;
        });
        first.join();
        second.join();
    };
    log_.events.clear();
    auth_.Authenticate();
    EXPECT_EQ(log_.events.count(kClosed), 1);
    EXPECT_EQ(log_.events.count(QStringLiteral("destroyed")), 1);
    EXPECT_EQ(log_.events.filter(QStringLiteral("tenant ")).size(), 1);
    // One got the result page, the other the page that the sign-in is no longer current.
    QStringList headings;
    for (const std::string& body : bodies)
        headings << QString::fromStdString(Heading(body));
    headings.sort();
    EXPECT_EQ(headings, (QStringList{"Berechtigungen erteilt", "Diese Anmeldung ist nicht mehr aktuell"}));
}

TEST_F(ConsentRedirect, FailingEventHandlerIsShownAndTheWindowStillCloses) {
    ShownErrors().clear();
    auth_.OnOAuthError = [](QObject*, Tov_OAuth20_ErrorType, const QString&, const QString&) {
        throw std::runtime_error("handler failed");
    };
    auth_.OnTenantChanged = [](QObject*, const QString&) {
        throw std::runtime_error("tenant handler failed");
    };
    EXPECT_TRUE(Consent({"/?error=e&state={state}"}).contains(kClosed));
    EXPECT_TRUE(Consent({"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}"})
                    .contains(kClosed));
    EXPECT_EQ(ShownErrors(), (QStringList{"handler failed", "tenant handler failed"}));
}

// One sign-in, one answer: once the sign-in has been answered, closed by the user or ended otherwise,
// an answer with its state changes nothing, opens no box, and the browser learns why.
struct TLateAnswerCase {
    const char* name;
    std::string first; // the sign-in's own answer ("" when the user closes the window instead)
    std::string late;  // sent with the same state after the sign-in has ended
};

const std::vector<TLateAnswerCase> kLateAnswerCases = {
    {"replay after success with another tenant",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     "/?admin_consent=True&tenant=11111111-2222-4333-8444-555555555555&state={state}"},
    {"replay after success with markup",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     "/?admin_consent=True&tenant=EVIL-REPLAY<b>&state={state}"},
    {"replay after success with an empty tenant",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     "/?admin_consent=True&tenant=&state={state}"},
    {"error replay after an error", "/?error=access_denied&state={state}",
     "/?error=access_denied&state={state}"},
    {"error after success", "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}",
     "/?error=access_denied&state={state}"},
    {"answer after the window was closed", "",
     "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}"},
    {"error after the window was closed", "", "/?error=access_denied&error_description=D&state={state}"},
};

class LateAnswers : public ConsentRedirect, public ::testing::WithParamInterface<TLateAnswerCase> {};

TEST_P(LateAnswers, ChangeNothingAndTellTheBrowser) {
    const TLateAnswerCase& c = GetParam();
    // An empty list still runs Authenticate. The window is shown, no request comes, and the user
    // closes it.
    Consent(c.first.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.first});
    // Read after the sign-in has ended, so the comparison below is with what the first answer left
    // behind, which may be nothing.
    const QString tenant = auth_.Tenant();
    ShownErrors().clear();
    log_.events.clear();
    // The last URL is still that of the ended sign-in, so the late answer carries its genuine
    // state.
    const THttpAnswer answer = Send("GET", port_, Filled(c.late, log_.urls.last()));
    // Event handlers and window steps would be queued for this thread. They must get their chance
    // to run before the empty log means anything.
    RunQueuedWork();
    EXPECT_EQ(answer.status, 200);
    // A state that was valid once gets this explanation. A state the listener does not know gets
    // the default page instead.
    EXPECT_EQ(Heading(answer.body), "Diese Anmeldung ist nicht mehr aktuell");
    // Split for the same reason as the literal above: "c" is a hex digit and would be drawn into
    // the escape.
    EXPECT_NE(answer.body.find("erneut auf die Anmeldeschaltfl\xC3\xA4"
                               "che"),
              std::string::npos);
    EXPECT_TRUE(log_.events.isEmpty()) << log_.events.join(", ").toStdString();
    EXPECT_EQ(auth_.Tenant(), tenant);
    EXPECT_TRUE(ShownErrors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, LateAnswers, ::testing::ValuesIn(kLateAnswerCases), test::TRowName());

TEST_F(ConsentRedirect, ThousandsOfErrorReplaysOpenNoBox) {
    Consent({"/?error=access_denied&state={state}"});
    log_.events.clear();
    // Filled once, since the replays all carry the state of the one ended sign-in.
    const std::string replay = Filled("/?error=access_denied&state={state}", log_.urls.last());
    // ASSERT ends the test at the first request that fails, instead of reporting up to 2000
    // failures.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(Send("GET", port_, replay).status, 200);
    RunQueuedWork();
    EXPECT_TRUE(log_.events.isEmpty());
}

TEST_F(ConsentRedirect, NothingChangesWhileNoSignInIsPending) {
    // The listener runs from the first sign-in on; between sign-ins nothing it receives counts.
    Consent({});
    log_.events.clear();
    for (const char* target :
         {"/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state=x",
          "/?error=e&state=", "/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"}) {
        const THttpAnswer answer = Send("GET", port_, target);
        EXPECT_EQ(answer.body, kDefaultAnswer) << target;
    }
    RunQueuedWork();
    EXPECT_TRUE(log_.events.isEmpty());
    EXPECT_TRUE(auth_.Tenant().isEmpty());
}

// The system browser is handed a one-time start address instead of the authorization URI, so that
// the state stands on no command line.
class StartAddress : public ConsentRedirect {
protected:
    // The request target of a start address made by the window's maker.
    std::string NewStartTarget() {
        // Calling the maker has an effect: it issues a new address and ends the one before. It
        // gives an empty text when no sign-in is pending.
        const QString address = log_.startAddress();
        const QString prefix = QStringLiteral("http://127.0.0.1:%1/start/").arg(port_);
        EXPECT_TRUE(address.startsWith(prefix)) << address.toStdString();
        EXPECT_FALSE(address.contains(QStringLiteral("state"))) << address.toStdString();
        // "/start/" has 7 characters, so stepping back by 7 from the end of the prefix keeps the
        // path from its first slash, followed by the one-time part.
        return address.mid(prefix.size() - 7).toStdString();
    }
};

const std::string kUsedStartAddress = "Diese Startadresse ist nicht mehr g\xC3\xBCltig";

TEST_F(StartAddress, LeadsToTheAuthorizationURIOnceAndTheSignInGoesOn) {
    log_.whileShown = [&](const QString& url) {
        const std::string start = NewStartTarget();
        const THttpAnswer first = Send("GET", port_, start);
        EXPECT_EQ(first.status, 303);
        EXPECT_EQ(first.header("Location"), url.toStdString());
        EXPECT_EQ(first.header("Cache-Control"), "no-store");
        for (const std::string& host : {ListenerHost(port_), std::string("evil.example")}) {
            const THttpAnswer again = Send("GET", port_, start, "127.0.0.1", host);
            EXPECT_EQ(again.status, 200);
            EXPECT_EQ(again.header("Location"), "");
        }
        EXPECT_EQ(Heading(Send("GET", port_, start).body), kUsedStartAddress);
        EXPECT_EQ(
            Send(
                "GET", port_,
                Filled("/?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state}", url))
                .status,
            200);
    };
    auth_.Authenticate();
    EXPECT_EQ(log_.events,
              (QStringList{"size 1000x900", "shown", "tenant 0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0", kClosed,
                           "destroyed"}));
}

TEST_F(StartAddress, AFreshOneReplacesTheOneBefore) {
    log_.whileShown = [&](const QString&) {
        const std::string earlier = NewStartTarget();
        const std::string fresh = NewStartTarget();
        EXPECT_NE(earlier, fresh);
        EXPECT_EQ(Heading(Send("GET", port_, earlier).body), kUsedStartAddress);
        EXPECT_EQ(Send("GET", port_, fresh).status, 303);
    };
    auth_.Authenticate();
}

TEST_F(StartAddress, WorksOnlyWhileItsSignInIsPending) {
    std::string unused;
    log_.whileShown = [&](const QString&) {
        unused = NewStartTarget();
        EXPECT_EQ(Send("GET", port_, "/start/" + std::string(32, '0')).status, 200);
    };
    auth_.Authenticate();
    EXPECT_EQ(Heading(Send("GET", port_, unused).body), kUsedStartAddress);
    EXPECT_TRUE(log_.startAddress().isEmpty());
    // Answered sign-ins have nothing left to start either.
    log_.whileShown = [&](const QString& url) {
        EXPECT_EQ(Send("GET", port_, Filled("/?error=e&state={state}", url)).status, 200);
        EXPECT_TRUE(log_.startAddress().isEmpty());
    };
    auth_.Authenticate();
}

} // namespace
} // namespace orma::test
