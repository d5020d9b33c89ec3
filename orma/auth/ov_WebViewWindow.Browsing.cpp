/*
 * Turns URLs and network error codes into the German texts of the sign-in window, and a locale
 * into a language header value. For a failed load, LoadFailureNotice first drops the codes that
 * need no notice, then KindOf sorts the code into a kind, NoticeFor words it, and the technical
 * details and the address are filled in last. The other functions decide by scheme where a link
 * may open and word the notes about links and the connection. The functions keep no state between
 * calls, so they may be called in any order.
 */
#include "orma/auth/ov_WebViewWindow.Browsing.h"

#include <QStringList>

namespace orma {
namespace {

// A link is named in a note; a data: address may be megabytes long.
constexpr qsizetype kShownLinkLength = 80;

// Chromium's network error codes (net/base/net_error_list.h) that the notices tell apart.
constexpr int kAborted = -3;
constexpr int kBlockedByClient = -20;
constexpr int kConnectionRefused = -102;
constexpr int kNameNotResolved = -105;
constexpr int kInternetDisconnected = -106;
constexpr int kTunnelConnectionFailed = -111;
constexpr int kProxyAuthUnsupported = -115;
constexpr int kSocksConnectionFailed = -120;
constexpr int kSocksHostUnreachable = -121;
constexpr int kProxyAuthRequested = -127;
constexpr int kProxyConnectionFailed = -130;
constexpr int kMandatoryProxyConfigurationFailed = -131;
constexpr int kProxyCertificateInvalid = -136;
constexpr int kNameResolutionFailed = -137;
constexpr int kProxyTunnelRedirect = -140;

// The codes are negative, so from is the bound nearer zero and to the one further off, both
// included: with -200 and -299, the code -201 is in range and -300 is not.
bool InRange(int code, int from, int to) {
    return code <= from && code >= to;
}

// The first match wins. The proxy's certificate error -136 counts as a certificate problem, not a
// proxy one, and -137 is a name lookup failure although it lies outside the -800 range. A code
// found nowhere here, such as -118, becomes Other, so every code gets a kind.
TLoadFailureKind KindOf(int code) {
    // The certificate errors, the certificate manager's, and the certificate of an HTTPS proxy.
    if (InRange(code, -200, -299) || InRange(code, -700, -799) || code == kProxyCertificateInvalid)
        return TLoadFailureKind::Certificate;
    if (code == kNameNotResolved || code == kNameResolutionFailed || InRange(code, -800, -899))
        return TLoadFailureKind::NameLookup;
    if (code == kInternetDisconnected)
        return TLoadFailureKind::NoNetwork;
    if (code == kConnectionRefused)
        return TLoadFailureKind::Refused;
    switch (code) {
    case kTunnelConnectionFailed:
    case kProxyAuthUnsupported:
    case kSocksConnectionFailed:
    case kSocksHostUnreachable:
    case kProxyAuthRequested:
    case kProxyConnectionFailed:
    case kMandatoryProxyConfigurationFailed:
    case kProxyTunnelRedirect:
        return TLoadFailureKind::Proxy;
    default:
        return TLoadFailureKind::Other;
    }
}

QString HostAndPort(const QUrl& url) {
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// A text of 80 characters stays whole; one of 81 is cut to its first 79 plus the ellipsis, so the
// result never exceeds 80. toDisplayString leaves out a password in the address.
QString ShownLink(const QUrl& url) {
    const QString text = url.toDisplayString();
    return text.size() <= kShownLinkLength ? text : text.left(kShownLinkLength - 1) + QChar(0x2026);
}

// Fills in kind, heading and explanation; details and address stay empty for LoadFailureNotice to
// set. The Alt+S in these texts is the mnemonic of the button in TSystemBrowserChoice, so the two
// must change together.
TLoadFailureNotice NoticeFor(TLoadFailureKind kind, const QString& host) {
    switch (kind) {
    case TLoadFailureKind::Certificate:
        return {
            kind,
            QStringLiteral("Die Verbindung zur Anmeldeseite ist nicht vertrauenswürdig."),
            QStringLiteral("Der Server %1 hat ein Zertifikat vorgelegt, dem dieser Computer nicht "
                           "vertraut; die Verbindung wurde deshalb nicht aufgebaut. Meist steckt ein "
                           "Proxyserver dahinter, der verschlüsselte Verbindungen prüft: Richten Sie "
                           "dessen Zertifikat auf diesem Computer als vertrauenswürdig ein, verbinden Sie "
                           "sich über ein anderes Netzwerk oder melden Sie sich im Standardbrowser an "
                           "(Alt+S).")
                .arg(host),
            {},
            {}};
    case TLoadFailureKind::NameLookup:
        return {
            kind,
            QStringLiteral("Die Anmeldeseite wurde nicht gefunden."),
            QStringLiteral("Der Name %1 ließ sich nicht auflösen. Prüfen Sie die Netzwerkverbindung und "
                           "die DNS-Einstellungen dieses Computers; verlangt Ihr Netzwerk einen "
                           "Proxyserver, muss er in den Proxy-Einstellungen des Systems eingetragen sein. "
                           "Sie können sich auch im Standardbrowser anmelden (Alt+S).")
                .arg(host),
            {},
            {}};
    // The one text that does not suggest the default browser, which would have no network either.
    case TLoadFailureKind::NoNetwork:
        return {kind,
                QStringLiteral("Dieser Computer ist nicht mit dem Netzwerk verbunden."),
                QStringLiteral("Verbinden Sie ihn mit dem Netzwerk (Kabel, WLAN oder VPN) und versuchen Sie "
                               "es dann erneut."),
                {},
                {}};
    case TLoadFailureKind::Refused:
        return {kind,
                QStringLiteral("Die Anmeldeseite hat die Verbindung abgelehnt."),
                QStringLiteral("Der Server %1 nimmt keine Verbindung an. Prüfen Sie, ob eine Firewall oder "
                               "ein Proxyserver den Zugang sperrt, und versuchen Sie es erneut, oder melden "
                               "Sie sich im Standardbrowser an (Alt+S).")
                    .arg(host),
                {},
                {}};
    case TLoadFailureKind::Proxy:
        return {
            kind,
            QStringLiteral("Die Verbindung über den Proxyserver ist gescheitert."),
            QStringLiteral("Der Proxyserver, über den dieser Computer ins Netz geht, war nicht erreichbar "
                           "oder hat die Verbindung verweigert. Prüfen Sie die Proxy-Einstellungen des "
                           "Systems und ob der Proxyserver läuft, oder melden Sie sich im "
                           "Standardbrowser an (Alt+S)."),
            {},
            {}};
    case TLoadFailureKind::Other:
        break;
    }
    // Other arrives here through its break. As the switch has no default, a kind added without a
    // case of its own would get this general text too.
    return {
        kind,
        QStringLiteral("Die Anmeldeseite konnte nicht geladen werden."),
        QStringLiteral("Die Verbindung zu %1 ist gescheitert. Prüfen Sie die Netzwerkverbindung und die "
                       "Proxy-Einstellungen dieses Computers und versuchen Sie es erneut, oder melden Sie "
                       "sich im Standardbrowser an (Alt+S).")
            .arg(host),
        {},
        {}};
}

} // namespace

bool IsWebAddress(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Besides web addresses, these schemes show content within the view itself, such as about:blank.
// Others, mailto for instance, give false.
bool StaysInsideThePage(const QUrl& url) {
    static const QStringList inside{QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob")};
    return IsWebAddress(url) || inside.contains(url.scheme());
}

// The link goes in through a single arg call, so percent sequences within it, such as %20, are
// left as they are.
QString RefusedLinkNote(const QUrl& url) {
    return QStringLiteral("Der Link „%1“ wurde nicht geöffnet: Im Anmeldefenster öffnen sich nur Webseiten "
                          "(http und https).")
        .arg(ShownLink(url));
}

QString UnopenedLinkNote(const QUrl& url) {
    return QStringLiteral(
               "Der Link „%1“ sollte im Standardbrowser geöffnet werden, doch der Browser ließ sich "
               "nicht starten.")
        .arg(ShownLink(url));
}

// Lists the full tag first, then the bare language, then English as the last resort, with falling
// weights. de_DE gives "de-DE,de;q=0.9,en;q=0.8"; en_US gives "en-US,en;q=0.9", as English is
// already in it. A tag without a territory is not listed twice.
QString AcceptLanguage(const QLocale& locale) {
    const QString tag = locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString language = tag.section(QLatin1Char('-'), 0, 0);
    QStringList ranges{tag};
    if (language != tag)
        ranges << language + QStringLiteral(";q=0.9");
    if (language != QLatin1String("en"))
        ranges << QStringLiteral("en;q=0.8");
    return ranges.join(QLatin1Char(','));
}

// Empty for a page without a web host, such as about:blank, since there is no server to name.
QString PageOriginLine(const QUrl& url) {
    if (!IsWebAddress(url) || url.host().isEmpty())
        return {};
    // A certificate error is never accepted, so a page shown over HTTPS came from a checked server.
    if (url.scheme() == QLatin1String("https"))
        return QStringLiteral("Sichere Verbindung zu %1 (HTTPS)").arg(HostAndPort(url));
    return QStringLiteral("Nicht sichere Verbindung zu %1 (HTTP, unverschlüsselt)").arg(HostAndPort(url));
}

// Says nothing about HTTPS or encryption, unlike PageOriginLine: no connection came about that
// could be described.
QString UnreachedOriginLine(const QUrl& url) {
    return url.host().isEmpty() ? QString() : QStringLiteral("Keine Verbindung zu %1").arg(HostAndPort(url));
}

// Gives nullopt where the user needs no notice: for zero and positive codes, for an aborted load
// and for a request that the client itself blocked.
std::optional<TLoadFailureNotice> LoadFailureNotice(int errorCode, const QString& errorText,
                                                    const QUrl& url) {
    // Positive codes are HTTP statuses: the server sent a page of its own, which the view shows.
    if (errorCode >= 0 || errorCode == kAborted || errorCode == kBlockedByClient)
        return std::nullopt;
    // An address without a host is named whole, so that the explanation has no gap where the
    // server's name belongs.
    const QString host = url.host().isEmpty() ? url.toDisplayString() : HostAndPort(url);
    TLoadFailureNotice notice = NoticeFor(KindOf(errorCode), host);
    // The address without its query: the authorization request's state stays out of what is copied.
    const QUrl shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // The encoded address goes in last: a later arg call could take its percent escapes for place
    // markers.
    notice.details =
        QStringLiteral("%1 (%2) at %3").arg(errorText).arg(errorCode).arg(shown.toString(QUrl::FullyEncoded));
    // This is the full address, query and state included, so it is not the one to show or copy;
    // details holds the shortened one.
    notice.address = url;
    return notice;
}

} // namespace orma
