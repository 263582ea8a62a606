// Uploads over TLS against a TLS front on 127.0.0.1 with certificates made
// by this run: the same request bytes as plain HTTP, certificates that must
// be refused, handshakes that stall, and redirects between the schemes.

#include <QDir>
#include <cstdlib>
#include <future>
#include <openssl/ssl.h>
#include <unistd.h>

#include "tests/upload/HttpFixture.h"
#include "tests/upload/TlsTestServer.h"
#include "upload/HostClients.h"

namespace {

// The page text just before the link for each kind of upload. The second one ends inside the
// address, so its "/images/free" is part of the link that is read out.
const std::string kStart1 = "style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='";
const std::string kStart0 = "<p><a class=\"miejsce_na_link\" href=\"/images/free";

class HttpsTest : public HttpTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it writes the image file the uploads send.
        HttpTest::SetUp();
        caFile = dir.filePath("ca.pem");
        ca.writePem(caFile);
        // From here on the client accepts certificates issued by this test's own CA.
        http.setTlsSettings({caFile.toStdString()});
    }

    // Each request with its Host port written as "PORT", so that requests
    // to the TLS front and to the plain server compare.
    std::vector<std::string> requestsWithoutPorts(const std::vector<std::uint16_t>& ports) const
    {
        std::vector<std::string> requests = server.requests();
        for (std::string& r : requests)
            for (const std::uint16_t port : ports)
                if (const auto at = r.find("Host: 127.0.0.1:" + std::to_string(port) + "\r\n"); at != std::string::npos)
                    r.replace(at + 16, std::to_string(port).size(), "PORT");
        return requests;
    }

    TestCa ca;
    QString caFile;
};

// A listener that never accepts: the kernel completes the TCP connect, and
// the TLS handshake then waits for an answer that never comes.
struct DeafListener {
    // Has to be declared before fd. Members are initialised in this order, and the call that opens
    // the listener writes the port; the other way round, the zero would overwrite it.
    std::uint16_t port = 0;
    int fd = loopbackListener(&port);
    ~DeafListener() { ::close(fd); }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/").arg(port); }
};

TEST_F(HttpsTest, TrustedThroughTheCaFileBothFormsSendThePlainBytes)
{
    // The TLS front passes requests on to the plain server, so replies are scripted, and requests
    // recorded, in one place. The certificate also names localhost for the last check of this
    // test.
    const TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1,DNS:localhost"));
    const auto page1 = kStart1 + "https://img.example/i/a.jpg'>link</a>";
    const auto page0 = kStart0 + "/b.jpg\">see</a>";
    // Two replies for each page, in the order of the four uploads below.
    for (const std::string& page : {page1, page1, page0, page0}) server.script("HTTP/1.1 200 OK", {}, page);
    // A fixed clock keeps whatever an upload takes from the time the same in both requests, which
    // are compared byte by byte.
    const auto clock = [] { return kFixedTime; };

    const UploadResult overTls = uploadToServer1(http, tls.host(), imagePath, clock);
    EXPECT_EQ(overTls.errorMessage, "");
    EXPECT_EQ(overTls.link, "https://img.example/i/a.jpg");
    EXPECT_EQ(uploadToServer1(http, server.host(), imagePath, clock).link, "https://img.example/i/a.jpg");
    // Server 0's link keeps the configured scheme and port.
    EXPECT_EQ(uploadToServer0(http, tls.host(), imagePath, clock).link, tls.url("/images/free/b.jpg"));
    EXPECT_EQ(uploadToServer0(http, "http://" + server.host(), imagePath, clock).link,
              server.url("/images/free/b.jpg"));

    const auto requests = requestsWithoutPorts({tls.port(), server.port()});
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[2], requests[3]);
    // Two requests without any port in the Host line would be equal as well, so its presence is
    // checked on its own.
    EXPECT_NE(requests[0].find("Host: 127.0.0.1:PORT\r\n"), std::string::npos);

    // The system's store is a hashed folder, found through SSL_CERT_DIR.
    const QString store = dir.filePath("store");
    ASSERT_TRUE(QDir().mkpath(store));
    // The variable has to point at a filled folder before the post, because the handshake looks
    // the CA up there.
    ca.writeHashed(store);
    ::setenv("SSL_CERT_DIR", store.toLocal8Bit().constData(), 1);
    // Without a CA file only the system's store is left to vouch for the certificate.
    http.setTlsSettings({});
    server.script("HTTP/1.1 200 OK", {}, "system store");
    // Kept in a variable so that the environment is restored before the result is judged; an empty
    // string means the post succeeded.
    const std::string trustedBySystem = postError(tls.url());
    ::unsetenv("SSL_CERT_DIR");
    EXPECT_EQ(trustedBySystem, "");
    http.setTlsSettings({caFile.toStdString()});

    // A host name goes as SNI and is matched against the certificate's names.
    server.script("HTTP/1.1 200 OK", {}, "by name");
    MultipartForm form(kFixedTime);
    EXPECT_EQ(http.postForm(QStringLiteral("https://localhost:%1/").arg(tls.port()), form), "by name");
}

TEST_F(HttpsTest, RefusedCertificatesAndHandshakesFailWithTheirReason)
{
    struct Case {
        const char* what;
        TestCertificate certificate;
        // A TLS version the server is held to, or 0 for no such restriction.
        int onlyVersion;
        QString hostName;
        bool trustCa;
        std::string error;
    };
    const Case cases[] = {
        {"CA not trusted", ca.issue("IP:127.0.0.1"), 0, "127.0.0.1", false,
         "Certificate verify failed: unable to get local issuer certificate"},
        {"self-signed", TestCa::selfSigned("IP:127.0.0.1"), 0, "127.0.0.1", true,
         "Certificate verify failed: self-signed certificate"},
        {"expired", ca.issue("IP:127.0.0.1", -7200, -3600), 0, "127.0.0.1", true,
         "Certificate verify failed: certificate has expired"},
        {"other address", ca.issue("DNS:localhost,IP:127.0.0.2"), 0, "127.0.0.1", true,
         "The host's certificate is not for \"127.0.0.1\"."},
        {"other name", ca.issue("DNS:other.example,IP:127.0.0.1"), 0, "localhost", true,
         "The host's certificate is not for \"localhost\"."},
        {"TLS 1.0 only", ca.issue("IP:127.0.0.1"), TLS1_VERSION, "127.0.0.1", true,
         "TLS handshake failed: tlsv1 alert protocol version."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TlsTestServer tls(server.port(), c.certificate, c.onlyVersion);
        // An empty path leaves the system's store, which does not know a CA made during this run.
        http.setTlsSettings({c.trustCa ? caFile.toStdString() : std::string()});
        EXPECT_EQ(postError(QStringLiteral("https://%1:%2/").arg(c.hostName).arg(tls.port())), c.error);
    }
    // All the fronts share this plain server, so one look covers every row.
    EXPECT_TRUE(server.requests().empty()) << "nothing may reach the host";
}

TEST_F(HttpsTest, ACaFileThatCannotBeLoadedIsNamed)
{
    // The certificate itself is good, so only the CA file can make these posts fail.
    const TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1"));
    const QString notPem = dir.filePath("not.pem");
    QFile f(notPem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a certificate\n");
    // Closing writes the buffered text out before the client opens the file.
    f.close();
    const std::pair<QString, std::string> cases[] = {
        {dir.filePath("missing.pem"), "No such file or directory"},
        {notPem, "no certificate or crl found"},
    };
    for (const auto& [path, reason] : cases) {
        http.setTlsSettings({path.toStdString()});
        EXPECT_EQ(postError(tls.url()), "Cannot load the CA file \"" + path.toStdString() + "\": " + reason + ".");
    }
    // A plain HTTP upload does not need it.
    server.script("HTTP/1.1 200 OK", {}, "plain");
    // The unusable CA file of the last row is still set at this point.
    EXPECT_EQ(post(), "plain");
}

TEST_F(HttpsTest, AHostClosingWithoutTlsGoodbyeEndsOnlyABodyWithoutFraming)
{
    TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1"));
    // The front now drops the connection without the TLS close_notify alert, so the client cannot
    // tell a finished reply from a cut one by the TLS layer alone.
    tls.setCloseNotify(false);
    struct Case {
        const char* what;
        std::string reply;
        std::string page, error;
    };
    // The first reply gives no length, so the close is its only end. The second delivers 5 of 100
    // promised bytes, and the third lacks the final zero-size chunk; both are known to be
    // incomplete.
    const Case cases[] = {
        {"read until close", "HTTP/1.1 200 OK\r\n\r\nthe whole page", "the whole page", ""},
        {"Content-Length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", "",
         "Connection Closed Gracefully."},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nshort\r\n", "",
         "Connection Closed Gracefully."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.script({c.reply});
        MultipartForm form(kFixedTime);
        std::string page, error;
        try {
            page = http.postForm(tls.url(), form).toStdString();
        } catch (const UploadError& e) {
            error = e.what();
        }
        // After an error page is still empty: a shortened body is reported, not returned.
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(HttpsTest, AStalledHandshakeTimesOutAndExitEndsItAtOnce)
{
    const DeafListener deaf;
    // The two limits are far apart, so the message shows which one ended the handshake.
    http.setConnectTimeout(std::chrono::milliseconds(300));
    http.setReadTimeout(std::chrono::seconds(30));
    EXPECT_EQ(postError(deaf.url()), "Connect timed out.");

    // A slow handshake is the connect limit's business, not the idle limit's.
    const TlsTestServer slow(server.port(), ca.issue("IP:127.0.0.1"), 0, std::chrono::milliseconds(400));
    server.script("HTTP/1.1 200 OK", {}, "slow but whole");
    http.setConnectTimeout(std::chrono::seconds(10));
    http.setReadTimeout(std::chrono::milliseconds(150));
    EXPECT_EQ(postError(slow.url()), "");

    http.setConnectTimeout(std::chrono::seconds(60));
    auto posting = std::async(std::launch::async, [&] { return postError(deaf.url()); });
    // Still waiting after 300 ms shows that the cancel meets a handshake in progress, not a post
    // that has already failed.
    ASSERT_EQ(posting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    http.cancel();
    // One second against a connect limit of sixty: only the cancel can have ended it.
    ASSERT_EQ(posting.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    // postError catches UploadError alone, so the cancel passes through it into the future.
    EXPECT_THROW(posting.get(), UploadCancelled);
}

TEST_F(HttpsTest, RedirectsGoUpToHttpsButNeverDownToHttp)
{
    const TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1"));
    server.script("HTTP/1.1 302 Found", {"Location: " + tls.url("/secure").toStdString()}, "");
    server.script("HTTP/1.1 200 OK", {}, "over tls");
    EXPECT_EQ(post(), "over tls");
    ASSERT_EQ(server.requests().size(), 2u);
    // The redirected request is still a POST, unlike the GET that a custom uploader's request
    // becomes on a 302.
    EXPECT_EQ(requestLine(server.requests()[1]), "POST /secure HTTP/1.0");

    // Another scheme with a port would be tried as plain HTTP: refused as well.
    for (const QString& location : {server.url("/plain"), QStringLiteral("foo://%1/plain").arg(server.host())}) {
        // The post itself starts over TLS, so both locations would leave HTTPS.
        server.script("HTTP/1.1 301 Moved", {"Location: " + location.toStdString()}, "");
        EXPECT_EQ(postError(tls.url()), "Redirect from HTTPS to HTTP refused.");
    }
    // Two requests from the redirect upwards, plus one for each refused location.
    EXPECT_EQ(server.requests().size(), 4u) << "the plain location is never asked";
}

TEST_F(HttpsTest, SecureCookiesGoOnlyOverHttps)
{
    const TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1"));
    // Both cookies are set over TLS; they differ only in the Secure attribute.
    server.script("HTTP/1.1 200 OK", {"Set-Cookie: safe=1; Secure", "Set-Cookie: open=2"}, "set");
    server.script("HTTP/1.1 200 OK", {}, "again");
    server.script("HTTP/1.1 200 OK", {}, "plain");
    MultipartForm form(kFixedTime);
    EXPECT_EQ(http.postForm(tls.url(), form), "set");
    EXPECT_EQ(http.postForm(tls.url(), form), "again");
    // Same address but the plain server's port: cookies are not kept apart by port, so open=2
    // still goes along.
    EXPECT_EQ(post(), "plain");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string both = head(requests[1]);
    // The order of the cookies is left open, so either one passes.
    EXPECT_TRUE(both.find("Cookie: safe=1; open=2\r\n") != std::string::npos ||
                both.find("Cookie: open=2; safe=1\r\n") != std::string::npos)
        << both;
    // Matching the whole line shows that safe=1 stands neither before nor after open=2.
    EXPECT_NE(head(requests[2]).find("Cookie: open=2\r\n"), std::string::npos) << head(requests[2]);
}

}  // namespace
