// Placeholders, the consent request URI, its state, and the small readers the redirect relies on.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "tests/auth/AuthTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

// Pins down the text work around an admin consent request: percent-encoding, filling placeholders
// and joining the request URI, then splitting the redirect's query and reading its Boolean. The
// subclass widens access to LocalState and SetLocalState, so that a test can plant a known state
// or read the generated one. Endpoints and scope are kept as templates and filled when read, which
// is why the tests set a tenant or client ID late and read again. One test runs real attempts,
// with a free port and a recording browser.
class TOpenAuthenticator : public Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator {
public:
    using Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::LocalState;
    using Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::SetLocalState;
};

TEST(Encode, KeepsOnlyLettersDigitsAndThreeMarks) {
    // Escaping works on the UTF-8 bytes and writes upper-case hex: U+00E4 is the two bytes C3 A4,
    // the emoji is four. "~" is escaped as well, although RFC 3986 counts it as unreserved.
    const std::vector<std::pair<QString, QString>> cases = {
        {"AZaz09-._", "AZaz09-._"},
        {" ", "%20"},
        {"~", "%7E"},
        {"%", "%25"},
        {"+", "%2B"},
        {"/", "%2F"},
        {"=", "%3D"},
        {"\u00e4", "%C3%A4"},
        {"a&b?c#d", "a%26b%3Fc%23d"},
        {"\U0001F600", "%F0%9F%98%80"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(encode(text), expected) << text.toStdString();
}

TEST(Placeholders, EndpointsUseOrganizationsUntilATenantIsKnown) {
    TOpenAuthenticator auth;
    // Placeholder names are case-sensitive, so "{Tenant}" survives while both "{tenant}"
    // occurrences are replaced.
    auth.SetAuthorizationEndpoint(QStringLiteral("https://h/{tenant}/adminconsent/{tenant}/{Tenant}"));
    auth.SetAccessTokenEndpoint(QStringLiteral("https://h/{tenant}/oauth2/v2.0/token"));
    EXPECT_EQ(auth.AuthorizationEndpoint(),
              QStringLiteral("https://h/organizations/adminconsent/organizations/{Tenant}"));
    EXPECT_EQ(auth.AccessTokenEndpoint(), QStringLiteral("https://h/organizations/oauth2/v2.0/token"));
    // The endpoints are not set again here. Had their setters stored the filled text,
    // "organizations" would stay in it and the new tenant would not show.
    auth.SetTenant(QStringLiteral("T1"));
    EXPECT_EQ(auth.AuthorizationEndpoint(), QStringLiteral("https://h/T1/adminconsent/T1/{Tenant}"));
    EXPECT_EQ(auth.AccessTokenEndpoint(), QStringLiteral("https://h/T1/oauth2/v2.0/token"));
}

TEST(Placeholders, ScopeFillsOnlyWhatIsKnown) {
    TOpenAuthenticator auth;
    auth.SetScope(QStringLiteral("{client_id}/{tenant}/{client_id}"));
    // Unlike an endpoint, the scope has no fallback for an unknown tenant: the placeholder stays
    // as written until a value is set.
    EXPECT_EQ(auth.Scope(), QStringLiteral("{client_id}/{tenant}/{client_id}"));
    auth.SetClientID(QStringLiteral("C"));
    EXPECT_EQ(auth.Scope(), QStringLiteral("C/{tenant}/C"));
    auth.SetTenant(QStringLiteral("T"));
    EXPECT_EQ(auth.Scope(), QStringLiteral("C/T/C"));
}

TEST(ConsentRequestURI, JoinsItsPiecesInOrder) {
    TOpenAuthenticator auth;
    auth.SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
    // A piece without a value is left out together with its name, so no empty client_id,
    // redirect_uri or state appears.
    EXPECT_EQ(auth.AuthorizationRequestURI(),
              QStringLiteral("https://login.example.test/organizations/adminconsent?response_type=code"));
    auth.SetClientID(QStringLiteral("c 1"));
    auth.SetLocalState(QStringLiteral("s=="));
    EXPECT_EQ(auth.AuthorizationRequestURI(),
              QStringLiteral("https://login.example.test/organizations/adminconsent"
                             "?response_type=code&client_id=c%201&state=s%3D%3D"));
    // Set after the state, yet redirect_uri lands between client_id and state: the order comes
    // from the builder, not from the order of the setter calls.
    auth.SetRedirectionEndpoint(QStringLiteral("http://localhost:2132/"));
    auth.SetTenant(QStringLiteral("T"));
    EXPECT_EQ(auth.AuthorizationRequestURI(),
              QStringLiteral("https://login.example.test/T/adminconsent?response_type=code&client_id=c%201"
                             "&redirect_uri=http%3A%2F%2Flocalhost%3A2132%2F&state=s%3D%3D"));
}

TEST(ConsentRequestURI, EachAuthenticateSendsAFreshBase64GuidState) {
    TBrowserLog log;
    TRecordingBrowserFactory factory(log);
    TOpenAuthenticator auth;
    auth.SetDefaultPort(FreePort());
    auth.SetBrowserWindowFactory(&factory);
    auth.SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
    auth.SetClientID(QStringLiteral("client"));
    QStringList states;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auth.Authenticate();
        const QString state = auth.LocalState();
        // A GUID in braces has 38 characters. Base64 splits 38 bytes into 12 groups of three and
        // two bytes left over, so 13 groups of 4 characters make 52, ending in a single "=".
        EXPECT_EQ(state.size(), 52);
        EXPECT_TRUE(state.endsWith(QLatin1Char('=')) && !state.endsWith(QLatin1String("==")));
        const QString guid = QString::fromUtf8(QByteArray::fromBase64(state.toLatin1()));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                        .match(guid)
                        .hasMatch())
            << guid.toStdString();
        // The URI the window opened is the built one, unchanged by the parser.
        EXPECT_EQ(log.urls.last(), auth.AuthorizationRequestURI());
        // The state closes the URI, and its "=" stands there as "%3D".
        EXPECT_TRUE(log.urls.last().endsWith(QStringLiteral("&state=") + encode(state)));
        states << state;
    }
    EXPECT_NE(states[0], states[1]);
}

TEST(RedirectQuery, SplitsAtAmpersandAndSemicolonAndKeepsEscapes) {
    // The pieces are a=1, b=%41+, c, =d, e=x=y and a=2. A name ends at the first "=" that is not
    // its first character, so "=d" is a name with an empty value and e has the value "x=y". The
    // first a wins.
    const TRedirectQuery query("a=1;b=%41+&c&=d&e=x=y&a=2");
    EXPECT_EQ(query.Value("a"), QString("1"));
    EXPECT_EQ(query.Value("b"), QString("%41+"));
    EXPECT_EQ(query.Value("c"), QString(""));
    EXPECT_EQ(query.Value("=d"), QString(""));
    EXPECT_EQ(query.Value("e"), QString("x=y"));
    // An absent name gives nullopt, which differs from the empty value of c. Names are
    // case-sensitive.
    EXPECT_EQ(query.Value("A"), std::nullopt);
    EXPECT_EQ(query.Value("d"), std::nullopt);
}

TEST(ReadBoolean, NumbersTrueAndFalse) {
    // The two words count in any case, and a number is true when it is not zero. Nothing is
    // trimmed or unescaped first: "True " and "%31" are no Booleans.
    const std::vector<std::pair<QString, std::optional<bool>>> cases = {
        {"True", true},      {"TRUE", true},        {"tRuE", true},
        {"False", false},    {"false", false},      {"1", true},
        {"-1", true},        {"0", false},          {"00", false},
        {"2", true},         {"yes", std::nullopt}, {"", std::nullopt},
        {"T", std::nullopt}, {"%31", std::nullopt}, {"True ", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ReadBoolean(text), expected) << text.toStdString();
}

// NaN and infinity both differ from zero, so a plain nonzero test would read them as true and thus
// as a granted consent.
TEST(ReadBoolean, NanAndInfinityAreNoNumbers) {
    // The locale reads them as floating-point values.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "+INF"})
        EXPECT_EQ(ReadBoolean(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(Properties, WritersNotifyOnlyOnChange) {
    TOpenAuthenticator auth;
    QSignalSpy spy(&auth, &Tov_CustomOAuth20Authenticator::PropertyValueChanged);
    auth.SetClientID(QStringLiteral("c"));
    auth.SetClientID(QStringLiteral("c"));
    auth.SetClientSecret(QStringLiteral("s"));
    auth.SetScope(QStringLiteral("x"));
    auth.SetAuthorizationEndpoint(QStringLiteral("a"));
    auth.SetAccessTokenEndpoint(QStringLiteral("t"));
    auth.SetLocalState(QStringLiteral("st"));
    // Seven setter calls, six signals: the second SetClientID repeats the value "c".
    EXPECT_EQ(spy.count(), 6);
    // These three properties take new values too, but their setters do not raise the signal.
    auth.SetRedirectionEndpoint(QStringLiteral("r"));
    auth.SetAuthenticationDlgCaption(QStringLiteral("cap"));
    auth.SetTenant(QStringLiteral("t"));
    EXPECT_EQ(spy.count(), 6);
    EXPECT_EQ(auth.ResponseType(), Tov_OAuth20_ResponseType::rtCODE);
}

} // namespace
} // namespace orma::test
