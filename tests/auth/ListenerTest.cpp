// The redirect listener: a real server on loopback, spoken to by real clients, well-formed or not.
#include "orma/auth/ov_Custom_OAuth.h"
#include "tests/auth/AuthTestSupport.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace orma::test {
namespace {

class TTestAuthenticator : public Tov_CustomOAuth20Authenticator {
public:
    ~TTestAuthenticator() override { StopListener(); }
    QString uri = QStringLiteral("http://login.example.test/authorize?client_id=c");
    std::string failure;              // when set, the handler throws it
    std::optional<QString> page;      // when set, the handler answers with it
    std::vector<std::string> queries; // what the handler was given, in order

protected:
    QString AuthorizationRequestURI() override { return uri; }
    void HandleRedirectRequest(const THttpRequest& ARequestInfo, THttpResponse& AResponseInfo) override {
        if (!failure.empty())
            throw std::runtime_error(failure);
        queries.push_back(ARequestInfo.query);
        if (page)
            AResponseInfo = TRedirectListener::PageAnswer(page->toStdString());
        Tov_CustomOAuth20Authenticator::HandleRedirectRequest(ARequestInfo, AResponseInfo);
    }
};

class Listener : public ::testing::Test {
protected:
    void SetUp() override { Configure(*auth_); }

    // Kept apart from SetUp because some tests build a second authenticator, or a new one after
    // destroying the first, that must use the same port and browser.
    void Configure(TTestAuthenticator& auth) {
        auth.SetDefaultPort(port_);
        auth.SetBrowserWindowFactory(&factory_);
    }

    // Starts the listener through a consent that the user breaks off.
    void StartListening() { auth_->Authenticate(); }

    // Opens a new connection, so it shows that the listener survived and not just that an old
    // connection did.
    void ExpectStillAnswering() { EXPECT_EQ(Send("GET", port_, "/?after=1").status, 200); }

    // Order matters: factory_ takes log_ by its constructor, and auth_ comes last so that it is
    // destroyed first, while the factory and the log its window reports to still exist.
    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    std::unique_ptr<TTestAuthenticator> auth_ = std::make_unique<TTestAuthenticator>();
};

TEST_F(Listener, DefaultAnswerClosesTheConnectionAndCarriesSafeHeaders) {
    StartListening();
    for (const char* method : {"GET", "POST", "HEAD"}) {
        SCOPED_TRACE(method);
        const THttpAnswer answer = Send(method, port_, "/any/path?x=1");
        EXPECT_EQ(answer.status, 200);
        // HEAD gets the status and headers of a GET but no body.
        EXPECT_EQ(answer.body,
                  std::string(method) == "HEAD" ? "" : "<HTML><BODY><B>200 OK</B></BODY></HTML>");
        EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_EQ(answer.header("Cache-Control"), "no-store");
        EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    }
}

TEST_F(Listener, APageTheHandlerWritesIsTheAnswerWithTheSameHeaders) {
    // The non-ASCII letters make the test notice a body whose bytes are not the UTF-8 that
    // Content-Type announces.
    auth_->page = QStringLiteral("<p>Grüße</p>");
    StartListening();
    for (const char* method : {"GET", "POST", "HEAD"}) {
        SCOPED_TRACE(method);
        const THttpAnswer answer = Send(method, port_, "/?x=1");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, std::string(method) == "HEAD" ? "" : auth_->page->toStdString());
        EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_EQ(answer.header("Cache-Control"), "no-store");
        EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    }
}

TEST_F(Listener, AnyRequestForTheRedirectPathClosesAndDiscardsTheWindow) {
    log_.whileShown = [&](const QString&) {
        EXPECT_EQ(Send("GET", port_, "/favicon.ico").status, 200);
        EXPECT_EQ(Send("GET", port_, "/other/path?x=1").status, 200);
        EXPECT_EQ(Send("GET", port_, "/?x=1", "127.0.0.1", "evil.example").status, 200);
        EXPECT_EQ(Send("GET", port_, "/?x=1").status, 200);
    };
    auth_->Authenticate();
    EXPECT_EQ(log_.events, (QStringList{"size 1000x900", "shown", "closed", "destroyed"}));
}

TEST_F(Listener, TheRegisteredRedirectAddressGivesPortAndPath) {
    auth_->SetRegisteredRedirectAddress(QStringLiteral("http://localhost:%1/signed-in/").arg(port_));
    log_.whileShown = [&](const QString&) {
        EXPECT_EQ(Send("GET", port_, "/?x=1").status, 200);
        EXPECT_EQ(Send("GET", port_, "/signed-in?x=1").status, 200);
        EXPECT_EQ(Send("GET", port_, "/signed-in/?x=1").status, 200);
    };
    auth_->Authenticate();
    EXPECT_EQ(log_.events, (QStringList{"size 1000x900", "shown", "closed", "destroyed"}));
    for (const char* address : {"https://localhost:2132/", "http://localhost/", "no address"})
        EXPECT_THROW(auth_->SetRegisteredRedirectAddress(QString::fromLatin1(address)), std::invalid_argument)
            << address;
}

TEST_F(Listener, TheHandlerGetsTheRawQueryAfterTheFirstQuestionMark) {
    StartListening();
    for (const char* target : {"/?b=c?d", "/?", "/", "/?%41+%zz"})
        EXPECT_EQ(Send("GET", port_, target).status, 200) << target;
    EXPECT_EQ(auth_->queries, (std::vector<std::string>{"b=c?d", "", "", "%41+%zz"}));
}

TEST_F(Listener, TwoHostFieldsAreRefused) {
    StartListening();
    const std::string host = "Host: " + ListenerHost(port_) + "\r\n";
    const THttpAnswer answer =
        ParsedAnswer(RawExchange(port_, QByteArray::fromStdString("GET /?x=1 HTTP/1.1\r\n" + host + host +
                                                                  "Connection: close\r\n\r\n")));
    EXPECT_EQ(answer.status, 400);
}

TEST_F(Listener, SecondAuthenticateKeepsTheListenerAndWorksLikeTheFirst) {
    StartListening();
    log_.whileShown = [&](const QString&) { EXPECT_EQ(Send("GET", port_, "/").status, 200); };
    log_.events.clear();
    auth_->Authenticate();
    // No "size" event this time: a window the user closed is kept and shown again, and only a new
    // one is sized.
    EXPECT_EQ(log_.events, (QStringList{"shown", "closed", "destroyed"}));
}

TEST_F(Listener, RequestWithoutWindowGetsTheDefaultAnswerAndChangesNothing) {
    log_.whileShown = [&](const QString&) { EXPECT_EQ(Send("GET", port_, "/").status, 200); };
    auth_->Authenticate();
    log_.events.clear();
    EXPECT_EQ(Send("GET", port_, "/?state=x").body, "<HTML><BODY><B>200 OK</B></BODY></HTML>");
    // A wrongly queued window step would not have run yet, and the empty log would prove nothing
    // without this.
    RunQueuedWork();
    EXPECT_TRUE(log_.events.isEmpty());
}

TEST_F(Listener, TheRequestURIIsRebuiltByTheParser) {
    // Scheme and host are lower-cased; escapes of unreserved characters are decoded (an equivalent URI);
    // characters that may not stand in a URI, and a "%" that begins no escape, are escaped, while the
    // escapes already there (the state's "%3D") stay as they are.
    const std::vector<std::pair<QString, QString>> cases = {
        {"HTTPS://Login.Example.TEST/Path?x=%3D&y=%7e&z=a%20b",
         "https://login.example.test/Path?x=%3D&y=~&z=a%20b"},
        {"https://h/a{b}|c^d`e\\f/adminconsent?state=%3D",
         "https://h/a%7Bb%7D%7Cc%5Ed%60e%5Cf/adminconsent?state=%3D"},
        {"https://h/100%/x?state=%3D&p=%", "https://h/100%25/x?state=%3D&p=%25"},
        {"https://h/%zz%4?state=%3D", "https://h/%25zz%254?state=%3D"},
        {"https://h/a b?c=\"<>\"", "https://h/a%20b?c=%22%3C%3E%22"},
        {"https://h/\u00E4?state=%3D", "https://h/%C3%A4?state=%3D"},
    };
    for (const auto& [text, rebuilt] : cases) {
        auth_->uri = text;
        // Starts the list afresh, so the comparison below sees the URL of this attempt alone.
        log_.urls.clear();
        EXPECT_NO_THROW(auth_->Authenticate()) << text.toStdString();
        EXPECT_EQ(log_.urls, QStringList{rebuilt}) << text.toStdString();
    }
}

TEST_F(Listener, TextThatIsNoURIRaisesAndShowsNoWindow) {
    // In turn: a space in the host, no scheme, no text, an IPv6 bracket left open, and nothing
    // before the colon. The URI is checked before a window is made, hence zero windows below.
    for (const char* text : {"http://exa mple.test/", "no scheme/at all", "", "http://[::1/x", "://x"}) {
        auth_->uri = QString::fromLatin1(text);
        EXPECT_THROW(auth_->Authenticate(), EOAuth2Exception) << text;
    }
    EXPECT_EQ(log_.created, 0);
}

TEST_F(Listener, BusyPortRaisesANamedErrorAndShowsNoWindow) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port_));
    try {
        auth_->Authenticate();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message must name the port and say that it is in use, so that a user can tell which
        // port another program holds.
        EXPECT_NE(std::string(e.what()).find("port " + std::to_string(port_)), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
    EXPECT_EQ(log_.created, 0);
}

TEST_F(Listener, SecondListenerOfOurOwnOnTheSamePortIsRefused) {
    StartListening();
    TTestAuthenticator second;
    Configure(second);
    EXPECT_THROW(second.Authenticate(), std::runtime_error);
    // The one window belongs to the first authenticator. The refused one failed before it asked
    // for its own.
    EXPECT_EQ(log_.created, 1);
    ExpectStillAnswering();
}

TEST_F(Listener, NothingListensOnANonLoopbackAddress) {
    StartListening();
    int checked = 0;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Loopback addresses are meant to answer, and link-local ones usually need an interface
        // scope before a connection can be tried.
        if (address.isLoopback() || address.isLinkLocal())
            continue;
        QTcpSocket socket;
        socket.connectToHost(address, port_);
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
        ++checked;
    }
    // With no address tried, the loop has proved nothing, so the test reports a skip instead of a
    // pass.
    if (checked == 0)
        GTEST_SKIP() << "this machine has no non-loopback address";
}

TEST_F(Listener, ListensOnIPv6LoopbackWhereTheSystemHasIt) {
    StartListening();
    QTcpServer probe;
    // Port 0 lets the system choose, so this asks only whether IPv6 loopback exists and cannot
    // clash with the listener.
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback";
    EXPECT_EQ(Send("GET", port_, "/?x", "::1").status, 200);
}

struct TBadRequest {
    const char* name;
    QByteArray bytes;
    QByteArray answerStart; // empty: any answer, or none
};

const std::vector<TBadRequest> kBadRequests = {
    {"malformed request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
    {"binary junk", QByteArray("\x00\xff\x10\r\n\r\n", 7), "HTTP/1.1 400"},
    {"over-long target", "GET /?" + QByteArray(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
    {"over-long header line", "GET /?a HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'b') + "\r\n\r\n",
     "HTTP/1.1 431"},
    {"very large header section",
     "GET /?a HTTP/1.1\r\n" +
         QByteArray("X-Many: 0123456789012345678901234567890123456789\r\n").repeated(20000) + "\r\n",
     "HTTP/1.1 431"},
    {"too many header fields", "GET /?a HTTP/1.1\r\n" + QByteArray("X-F: 1\r\n").repeated(200) + "\r\n",
     "HTTP/1.1 431"},
    {"chunked POST body above the limit",
     "POST /?a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
         (QByteArray("1000\r\n") + QByteArray(4096, 'c') + "\r\n").repeated(40) + "0\r\n\r\n",
     "HTTP/1.1 413"},
    {"POST body above the limit",
     "POST /?a HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 1000000\r\n\r\n" +
         QByteArray(1000000, 'c'),
     "HTTP/1.1 413"},
    {"unknown method", "PUT /?a HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 405"},
    {"request cut short", "GET /?a HTTP/1.1\r\nHost: x\r\n", ""},
};

class ListenerBadRequests : public Listener, public ::testing::WithParamInterface<TBadRequest> {};

TEST_P(ListenerBadRequests, AreAnsweredOrDroppedAndTheListenerGoesOn) {
    StartListening();
    log_.events.clear();
    const QByteArray answer = RawExchange(port_, GetParam().bytes);
    // Every array starts with an empty one, so the row cut short passes with any answer or none.
    EXPECT_TRUE(answer.startsWith(GetParam().answerStart)) << answer.left(200).toStdString();
    if (answer.startsWith("HTTP/1.1 4")) {
        EXPECT_TRUE(answer.contains("Cache-Control: no-store"));
    }
    ExpectStillAnswering();
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerBadRequests, ::testing::ValuesIn(kBadRequests), test::TRowName());

TEST_F(Listener, HandlerExceptionGivesStatus500WithTheEscapedMessage) {
    StartListening();
    auth_->failure = "bad <input> & \"more\"";
    const THttpAnswer answer = Send("GET", port_, "/?x=1");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "bad &lt;input&gt; &amp; &quot;more&quot;");
    // Left set, it would turn the next request into another 500.
    auth_->failure.clear();
    ExpectStillAnswering();
}

TEST_F(Listener, FiftyConcurrentConnectionsAreAllAnswered) {
    StartListening();
    // One slot per client, and the vector is not resized, so the threads need no lock. Joining
    // them all comes before the count.
    std::vector<int> statuses(50, 0);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < statuses.size(); ++i)
        clients.emplace_back([&, i] { statuses[i] = Send("GET", port_, "/?n=" + std::to_string(i)).status; });
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 50);
    ExpectStillAnswering();
}

TEST_F(Listener, DestroyingTheAuthenticatorWithASilentConnectionOpenReturns) {
    StartListening();
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port_);
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The connection has sent no request and will not. A destructor that waited for it to finish
    // would hang here.
    auth_.reset();
    // The port is free again for the next program.
    auth_ = std::make_unique<TTestAuthenticator>();
    Configure(*auth_);
    StartListening();
    ExpectStillAnswering();
}

TEST_F(Listener, DestroyingTheAuthenticatorDropsHandOversStillQueued) {
    StartListening();
    // The answer arrives without this thread's event loop running, so the step that request queued
    // for this thread is still waiting when the object goes.
    EXPECT_EQ(Send("GET", port_, "/?queued=1").status, 200);
    auth_.reset(); // its queued close step must not run on a destroyed object
    RunQueuedWork();
    // "user-closed" comes from starting the listener and "destroyed" from the authenticator
    // letting go of the window. A "closed" entry would mean the queued step had run.
    EXPECT_EQ(log_.events, (QStringList{"size 1000x900", "shown", "user-closed", "destroyed"}));
}

} // namespace
} // namespace orma::test
