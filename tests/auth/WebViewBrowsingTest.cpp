// What the web-view window's browsing follows: the schemes it opens, the language it asks for, the
// origin line, and the notice for each kind of failed load.
#include "orma/auth/ov_WebViewWindow.Browsing.h"

#include <gtest/gtest.h>

namespace orma::test {
namespace {

TEST(WebViewBrowsing, OpensWebAddressesOnlyAndLetsFramesKeepTheirOwnContent) {
    const struct {
        const char* url;
        bool web;
        bool insideThePage;
    } cases[] = {
        {"https://login.microsoftonline.com/organizations/adminconsent", true, true},
        {"http://127.0.0.1:8400/terms", true, true},
        {"about:blank", false, true},
        {"about:srcdoc", false, true},
        {"data:text/html,<p>x</p>", false, true},
        {"blob:https://login.microsoftonline.com/0a1b", false, true},
        {"mailto:support@example.invalid", false, false},
        {"file:///etc/passwd", false, false},
        {"ms-outlook:open", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.invalid/", false, false},
    };
    for (const auto& [url, web, inside] : cases) {
        EXPECT_EQ(IsWebAddress(QUrl(QString::fromUtf8(url))), web) << url;
        EXPECT_EQ(StaysInsideThePage(QUrl(QString::fromUtf8(url))), inside) << url;
    }
}

TEST(WebViewBrowsing, TheRefusedLinkNoteNamesTheLinkShortened) {
    EXPECT_EQ(RefusedLinkNote(QUrl(QStringLiteral("mailto:support@example.invalid"))),
              QStringLiteral("Der Link „mailto:support@example.invalid“ wurde nicht geöffnet: Im "
                             "Anmeldefenster öffnen sich nur Webseiten (http und https)."));
    const QString longNote = RefusedLinkNote(QUrl(QStringLiteral("data:text/plain,") + QString(5000, 'x')));
    EXPECT_LT(longNote.size(), 200);
    EXPECT_TRUE(longNote.contains(QChar(0x2026))) << longNote.toStdString();
}

TEST(WebViewBrowsing, AsksForTheLocaleThenItsLanguageThenEnglish) {
    const struct {
        QLocale locale;
        const char* acceptLanguage;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "de-DE,de;q=0.9,en;q=0.8"},
        {QLocale(QLocale::German, QLocale::Austria), "de-AT,de;q=0.9,en;q=0.8"},
        {QLocale(QLocale::French, QLocale::France), "fr-FR,fr;q=0.9,en;q=0.8"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en-US,en;q=0.9"},
    };
    for (const auto& [locale, acceptLanguage] : cases)
        EXPECT_EQ(AcceptLanguage(locale).toStdString(), acceptLanguage);
}

TEST(WebViewBrowsing, TheOriginLineNamesTheHostAndWhetherTheConnectionIsSecure) {
    const struct {
        const char* url;
        const char* line;
    } cases[] = {
        {"https://login.microsoftonline.com/organizations/adminconsent?state=x",
         "Sichere Verbindung zu login.microsoftonline.com (HTTPS)"},
        {"http://127.0.0.1:8400/organizations/adminconsent",
         "Nicht sichere Verbindung zu 127.0.0.1:8400 (HTTP, unverschlüsselt)"},
        {"https://user:secret@login.example.test:8443/",
         "Sichere Verbindung zu login.example.test:8443 (HTTPS)"},
        {"about:blank", ""},
        {"data:text/html,<title>x</title>", ""},
    };
    for (const auto& [url, line] : cases)
        EXPECT_EQ(PageOriginLine(QUrl(QString::fromUtf8(url))).toStdString(), line) << url;
    EXPECT_EQ(UnreachedOriginLine(QUrl(QStringLiteral("https://127.0.0.1:4433/x"))).toStdString(),
              "Keine Verbindung zu 127.0.0.1:4433");
}

// Chromium's codes (net/base/net_error_list.h), each with what the notice must say.
TEST(WebViewBrowsing, EachFailedLoadGetsTheNoticeOfItsKind) {
    const struct {
        int code;
        const char* text;
        TLoadFailureKind kind;
        const char* heading;
    } cases[] = {
        {-202, "net::ERR_CERT_AUTHORITY_INVALID", TLoadFailureKind::Certificate,
         "Die Verbindung zur Anmeldeseite ist nicht vertrauenswürdig."},
        {-200, "net::ERR_CERT_COMMON_NAME_INVALID", TLoadFailureKind::Certificate, nullptr},
        {-136, "net::ERR_PROXY_CERTIFICATE_INVALID", TLoadFailureKind::Certificate, nullptr},
        {-105, "net::ERR_NAME_NOT_RESOLVED", TLoadFailureKind::NameLookup,
         "Die Anmeldeseite wurde nicht gefunden."},
        {-137, "net::ERR_NAME_RESOLUTION_FAILED", TLoadFailureKind::NameLookup, nullptr},
        {-106, "net::ERR_INTERNET_DISCONNECTED", TLoadFailureKind::NoNetwork,
         "Dieser Computer ist nicht mit dem Netzwerk verbunden."},
        {-102, "net::ERR_CONNECTION_REFUSED", TLoadFailureKind::Refused,
         "Die Anmeldeseite hat die Verbindung abgelehnt."},
        {-130, "net::ERR_PROXY_CONNECTION_FAILED", TLoadFailureKind::Proxy,
         "Die Verbindung über den Proxyserver ist gescheitert."},
        {-111, "net::ERR_TUNNEL_CONNECTION_FAILED", TLoadFailureKind::Proxy, nullptr},
        {-127, "net::ERR_PROXY_AUTH_REQUESTED", TLoadFailureKind::Proxy, nullptr},
        {-118, "net::ERR_CONNECTION_TIMED_OUT", TLoadFailureKind::Other,
         "Die Anmeldeseite konnte nicht geladen werden."},
        {-107, "net::ERR_SSL_PROTOCOL_ERROR", TLoadFailureKind::Other, nullptr},
    };
    const QUrl address(
        QStringLiteral("https://login.example.test:4433/organizations/adminconsent?state=geheim"));
    for (const auto& [code, text, kind, heading] : cases) {
        const auto notice = LoadFailureNotice(code, QString::fromUtf8(text), address);
        ASSERT_TRUE(notice.has_value()) << code;
        EXPECT_EQ(notice->kind, kind) << code;
        if (heading) {
            EXPECT_EQ(notice->heading.toStdString(), heading) << code;
        }
        EXPECT_FALSE(notice->explanation.isEmpty()) << code;
        // The technical detail names the error and the address, but not the request's state.
        EXPECT_EQ(notice->details.toStdString(),
                  std::string(text) + " (" + std::to_string(code) +
                      ") at https://login.example.test:4433/organizations/adminconsent");
        EXPECT_EQ(notice->address, address);
    }
}

// What the administrator can do: the network, the proxy and its certificate, the system browser.
TEST(WebViewBrowsing, TheNoticesSayWhatToDo) {
    const QUrl address(QStringLiteral("https://login.microsoftonline.com/x"));
    const auto certificate = LoadFailureNotice(-202, QStringLiteral("e"), address);
    ASSERT_TRUE(certificate.has_value());
    for (const char* words : {"login.microsoftonline.com", "Proxyserver", "Zertifikat",
                              "vertrauenswürdig ein", "anderes Netzwerk", "Standardbrowser"})
        EXPECT_TRUE(certificate->explanation.contains(QString::fromUtf8(words))) << words;
    const auto proxy = LoadFailureNotice(-130, QStringLiteral("e"), address);
    ASSERT_TRUE(proxy.has_value());
    EXPECT_TRUE(proxy->explanation.contains(QStringLiteral("Proxy-Einstellungen")));
    const auto noNetwork = LoadFailureNotice(-106, QStringLiteral("e"), address);
    ASSERT_TRUE(noNetwork.has_value());
    EXPECT_TRUE(noNetwork->explanation.contains(QStringLiteral("Netzwerk")));
}

// A stopped or replaced load, a load the window itself blocked, and a page the server sent with an
// HTTP error status are no failures of the connection: the view shows what there is.
TEST(WebViewBrowsing, WhatIsNoFailureOfTheConnectionGetsNoNotice) {
    const QUrl address(QStringLiteral("https://login.microsoftonline.com/x"));
    for (const int code : {-3, -20, 0, 404, 500})
        EXPECT_FALSE(LoadFailureNotice(code, QStringLiteral("e"), address).has_value()) << code;
}

} // namespace
} // namespace orma::test
