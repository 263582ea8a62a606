#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/upload/HttpFixture.h"
#include "upload/HostClients.h"
#include "upload/HostReply.h"
#include "upload/HttpUrl.h"

namespace {

const std::string kBoundary = "--------010325090507042";

const std::string kStart1 = "style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='";
const std::string kStart0 = "<p><a class=\"miejsce_na_link\" href=\"/images/free";

std::string expectedHead(const std::string& target, std::size_t length, std::uint16_t port)
{
    return "POST " + target +
           " HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           kBoundary +
           "\r\n"
           "Content-Length: " +
           std::to_string(length) +
           "\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(port) +
           "\r\n"
           "Accept: text/html, */*\r\n"
           "Accept-Encoding: identity\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
}

std::string textPart(const std::string& name, const std::string& value)
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string filePart(const std::string& name, const QString& path)
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           path.toStdString() + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + kImage + "\r\n";
}

// A socket listening on a free port of 127.0.0.1, its address in `address`; -1 on failure.
int listenOnLoopback(int backlog, sockaddr_in* address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    *address = loopbackAddress(0);
    socklen_t len = sizeof *address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(address), &len);
    return fd;
}

TEST_F(HttpTest, Server1RequestIsExactAndTheLinkComesBack)
{
    server.script("HTTP/1.1 200 OK", {"Content-Type: text/html"},
                  "<td " + kStart1 + "http://img.example/i/abc.jpg'>link</a></td>");
    const UploadResult r = uploadToServer1(http, server.host(), imagePath, [] { return kFixedTime; });
    EXPECT_EQ(r.link, "http://img.example/i/abc.jpg");
    EXPECT_EQ(r.errorMessage, "");

    const std::string body = filePart("fileupload", imagePath) + textPart("where", "iframe") +
                             textPart("type", "blank") + textPart("aff", "") + textPart("MAX_FILE_SIZE", "1548576") +
                             "--" + kBoundary + "--\r\n";
    EXPECT_EQ(body.size(), 481 + imagePath.size() + kImage.size());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], expectedHead("/", body.size(), server.port()) + body);
}

TEST_F(HttpTest, Server0RequestIsExactAndTheLinkIsBuiltOnItsHost)
{
    server.script("HTTP/1.1 200 OK", {}, "<body>" + kStart0 + "/abc.jpg\">see</a></p>");
    const UploadResult r = uploadToServer0(http, server.host(), imagePath, [] { return kFixedTime; });
    EXPECT_EQ(r.link, server.url("/images/free/abc.jpg"));
    EXPECT_EQ(r.errorMessage, "");

    const std::string body =
        filePart("obrazek", imagePath) + textPart("autor", "") + textPart("opis", "") + "--" + kBoundary + "--\r\n";
    EXPECT_EQ(body.size(), 300 + imagePath.size() + kImage.size());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], expectedHead("/.", body.size(), server.port()) + body);
}

TEST_F(HttpTest, HostClientsReturnAnEmptyLinkAndTheMessageOnFailure)
{
    const QString missing = dir.filePath("missing.jpg");
    UploadResult r = uploadToServer1(http, server.host(), missing);
    EXPECT_EQ(r.link, "");
    EXPECT_EQ(r.errorMessage, "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(server.connections(), 0) << "nothing may be sent";

    server.script("HTTP/1.1 500 Internal Server Error", {"Content-Length: 5"}, "oops!");
    r = uploadToServer0(http, server.host(), imagePath);
    EXPECT_EQ(r.link, "");
    EXPECT_EQ(r.errorMessage, "HTTP/1.1 500 Internal Server Error");

    // Cut short, the page has lost its end marker: no link with a stray quote.
    server.script("HTTP/1.1 200 OK", {"Content-Length: 500"}, kStart1 + "http://img.example/i/abc.jpg'");
    r = uploadToServer1(http, server.host(), imagePath);
    EXPECT_EQ(r.link, "");
    EXPECT_EQ(r.errorMessage, "Connection Closed Gracefully.");
}

TEST_F(HttpTest, HostClientsWithoutAFoundLinkReportNothing)
{
    server.script("HTTP/1.1 200 OK", {}, "<html>no marker here</html>");
    EXPECT_EQ(uploadToServer1(http, server.host(), imagePath).link, "");
    // The end marker right after the start marker: server 0 still builds its prefix.
    server.script("HTTP/1.1 200 OK", {}, kStart0 + "\">");
    EXPECT_EQ(uploadToServer0(http, server.host(), imagePath).link, server.url("/images/free"));
    server.script("HTTP/1.1 200 OK", {}, kStart1 + "'>link</a>");
    const UploadResult r = uploadToServer1(http, server.host(), imagePath);
    EXPECT_EQ(r.link, "");
    EXPECT_EQ(r.errorMessage, "");
}

TEST_F(HttpTest, RedirectsPostTheSameBodyToTheResolvedLocation)
{
    server.script("HTTP/1.1 302 Found", {"Location: /next?x=1", "Content-Length: 3"}, "abc");
    server.script("HTTP/1.1 301 Moved", {"Location: " + server.url("/abs").toStdString()}, "");
    server.script("HTTP/1.1 200 OK", {"Location: sub/rel"}, "ignored");
    server.script("HTTP/1.1 200 OK", {}, "final");
    EXPECT_EQ(post("/dir/start"), "final");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requestLine(requests[0]), "POST /dir/start HTTP/1.0");
    EXPECT_EQ(requestLine(requests[1]), "POST /next?x=1 HTTP/1.0");
    EXPECT_EQ(requestLine(requests[2]), "POST /abs HTTP/1.0");
    EXPECT_EQ(requestLine(requests[3]), "POST /sub/rel HTTP/1.0");
    for (const auto& r : requests) {
        EXPECT_EQ(body(r), body(requests[0]));
        EXPECT_EQ(head(r).substr(head(r).find("\r\n")), head(requests[0]).substr(head(requests[0]).find("\r\n")));
    }
}

TEST_F(HttpTest, FifteenthRedirectInARowEndsWithTheEmptyText)
{
    for (int i = 0; i < 20; ++i) server.script("HTTP/1.1 302 Found", {"Location: /again"}, "");
    EXPECT_EQ(post(), "");
    EXPECT_EQ(server.requests().size(), 15u);
}

TEST_F(HttpTest, RedirectOnAKeptConnectionReusesIt)
{
    server.script("HTTP/1.1 302 Found", {"Location: /second", "Content-Length: 0", "Connection: Keep-Alive"}, "",
                  Then::KeepOpen);
    server.script("HTTP/1.1 200 OK", {"Content-Length: 2"}, "ok");
    EXPECT_EQ(post(), "ok");
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(HttpTest, RedirectsToOtherSchemesFail)
{
    server.script("HTTP/1.1 302 Found", {"Location: ftp://127.0.0.1/file"}, "");
    EXPECT_EQ(postError(server.url()), "Unknown Protocol");
}

TEST_F(HttpTest, StatusesDecideBetweenTextAndFailure)
{
    struct Case {
        std::string statusLine;
        std::string body;
        std::string text;   // when it succeeds
        std::string error;  // when it fails
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", "page", "page", ""},
        {"HTTP/1.0 201 Created", "made", "made", ""},
        {"HTTP/1.1 204 No Content", "", "", ""},
        {"HTTP/1.1 404 Not Found", "nope", "", "HTTP/1.1 404 Not Found"},
        {"HTTP/1.1 500 Internal Server Error", "bad", "", "HTTP/1.1 500 Internal Server Error"},
        {"HTTP/1.1 304 Not Modified", "", "", "HTTP/1.1 304 Not Modified"},
        {"garbage", "x", "", "garbage"},
        {"HTTP/1.1 2OO OK", "x", "", "HTTP/1.1 2OO OK"},
    };
    for (const auto& c : cases) {
        server.script(c.statusLine, {}, c.body);
        MultipartForm form(kFixedTime);
        try {
            EXPECT_EQ(http.postForm(server.url(), form).toStdString(), c.text) << c.statusLine;
            EXPECT_EQ(c.error, "") << c.statusLine;
        } catch (const HttpStatusError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST_F(HttpTest, ContinueRepliesAreSkipped)
{
    server.script({"HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\n\r\nafter continue"});
    EXPECT_EQ(post(), "after continue");
}

TEST_F(HttpTest, BodiesAreReadByTheirFraming)
{
    server.script("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"},
                  "4\r\nWiki\r\n5;name=v\r\npedia\r\nB\r\n in\r\nchunks\r\n0\r\nTrailer: t\r\n\r\n");
    EXPECT_EQ(post(), "Wikipedia in\r\nchunks");
    server.script("HTTP/1.1 200 OK", {}, std::string(200000, 'c'));
    EXPECT_EQ(post(), QString(200000, QLatin1Char('c')));
    server.script("HTTP/1.1 200 OK", {"Content-Length: 4"}, "abcdefgh");
    EXPECT_EQ(post(), "abcd");
    // Closed before the announced length: the page is incomplete, not a page.
    server.script("HTTP/1.1 200 OK", {"Content-Length: 100"}, "short");
    EXPECT_EQ(postError(server.url()), "Connection Closed Gracefully.");
    // A chunked body cut off is not a page.
    server.script("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, "10\r\nonly");
    EXPECT_EQ(postError(server.url()), "Connection Closed Gracefully.");
}

TEST_F(HttpTest, TextIsDecodedByTheCharset)
{
    const std::string utf8 = "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87";
    const QString polish = QString::fromUtf8(utf8.c_str());
    struct Case {
        std::string contentType;
        QString text;
    };
    const Case cases[] = {
        {"text/html; charset=utf-8", polish},
        {"text/html; charset=\"UTF8\"", polish},
        {"text/html;charset=UTF-8;x=y", polish},
        {"text/html; charset=iso-8859-2", QString::fromLatin1(utf8.c_str())},
        {"text/html", QString::fromLatin1(utf8.c_str())},
    };
    for (const auto& c : cases) {
        server.script("HTTP/1.1 200 OK", {"Content-Type: " + c.contentType}, utf8);
        EXPECT_EQ(post(), c.text) << c.contentType;
    }
    server.script("HTTP/1.1 200 OK", {}, std::string("a\0b", 3));
    EXPECT_EQ(post(), QString(QLatin1String("a\0b", 3)));
}

TEST_F(HttpTest, CookiesAreSentBackOnTheNextPost)
{
    server.script("HTTP/1.1 200 OK",
                  {"Set-Cookie: session=abc123; Path=/", "Set-Cookie2: theme=dark; Version=1",
                   "Set-Cookie: hidden=1; Path=/private", "Set-Cookie: safe=1; Secure"},
                  "first");
    server.script("HTTP/1.1 200 OK", {}, "second");
    server.script("HTTP/1.1 200 OK", {}, "third");
    EXPECT_EQ(post(), "first");
    EXPECT_EQ(post(), "second");
    EXPECT_EQ(post("/private/x"), "third");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(head(requests[0]).find("Cookie:"), std::string::npos);
    const auto cookieLine = [](const std::string& head) {
        const std::size_t at = head.find("\r\nCookie: ");
        return at == std::string::npos ? std::string() : head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
    };
    const std::string second = cookieLine(head(requests[1]));
    EXPECT_TRUE(second == "Cookie: session=abc123; theme=dark" || second == "Cookie: theme=dark; session=abc123")
        << second;
    EXPECT_TRUE(head(requests[1]).ends_with(second + "\r\n\r\n")) << "Cookie comes last";
    EXPECT_NE(cookieLine(head(requests[2])).find("hidden=1"), std::string::npos);
}

TEST_F(HttpTest, LongCookieHeaderIsFolded)
{
    std::vector<std::string> setCookies;
    for (int i = 0; i < 80; ++i)
        setCookies.push_back("Set-Cookie: cookie" + std::to_string(i) + "=" + std::string(20, 'v') + "; Path=/");
    server.script("HTTP/1.1 200 OK", setCookies, "");
    server.script("HTTP/1.1 200 OK", {}, "");
    post();
    post();
    const std::string sent = head(server.requests().at(1));
    const std::string cookie = sent.substr(sent.find("Cookie: "));
    std::size_t lines = 0, pos = 0;
    std::string unfolded;
    while (pos < cookie.size() - 4) {
        const std::size_t end = cookie.find("\r\n", pos);
        const std::string line = cookie.substr(pos, end - pos);
        EXPECT_LE(line.size(), 1024u);
        if (lines > 0) {
            EXPECT_EQ(line[0], ' ');
        }
        unfolded += line;
        pos = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 2u);
    for (int i = 0; i < 80; ++i)
        EXPECT_NE(unfolded.find("cookie" + std::to_string(i) + "=" + std::string(20, 'v')), std::string::npos);
}

TEST_F(HttpTest, BrokenRepliesFailWithTheirMessages)
{
    server.script({"", Then::Close});
    EXPECT_EQ(postError(server.url()), "Connection Closed Gracefully.");
    server.script({"HTTP/1.1 200 OK\r\nX-Cut: ", Then::Close});
    EXPECT_EQ(postError(server.url()), "Connection Closed Gracefully.");
    server.script({"HTTP/1.1 200 " + std::string(20000, 'x') + "\r\n\r\n", Then::Close});
    EXPECT_EQ(postError(server.url()), "Max line length exceeded.");
    server.script("HTTP/1.1 200 OK", {"X-Long: " + std::string(16384 - 8, 'y')}, "fits");
    EXPECT_EQ(post(), "fits");
}

TEST_F(HttpTest, UnreachableHostsGiveTheSocketErrorCodes)
{
    EXPECT_EQ(postError(QStringLiteral("http://127.0.0.1:%1/").arg(unusedPort())),
              "Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(postError("http://upload.invalid/"), "Socket Error # 11001\r\nHost not found.");
    EXPECT_EQ(postError("http://upload.invalid:8080/."), "Socket Error # 11001\r\nHost not found.");
}

// Virtual-hosted storage names a bucket under localhost: every such name is
// the loopback address, whatever the system's resolver knows.
TEST_F(HttpTest, NamesUnderLocalhostReachTheLoopbackAddress)
{
    for (const char* name : {"bucket.localhost", "a.b.LOCALHOST."}) {
        server.script("HTTP/1.1 200 OK", {}, "here");
        const QString url = QStringLiteral("http://%1:%2/").arg(QLatin1String(name)).arg(server.port());
        MultipartForm form(QDateTime::currentDateTime());
        EXPECT_EQ(http.postForm(url, form), "here") << name;
        ASSERT_FALSE(server.requests().empty());
        EXPECT_NE(server.requests().back().find("Host: " + std::string(name) + ":"), std::string::npos);
    }
}

// A host that answers as soon as it has read the head and closes without
// reading the body (S3 services refusing a signature do): its reply is what
// the upload ends with, not the failed send.
TEST_F(HttpTest, ReplySentBeforeTheBodyWasReadIsReturned)
{
    sockaddr_in a{};
    const int listener = listenOnLoopback(1, &a);
    ASSERT_GE(listener, 0);
    std::thread host([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        std::string head;
        char byte;
        while (!head.ends_with("\r\n\r\n") && ::recv(c, &byte, 1, 0) == 1) head += byte;
        const std::string reply = "HTTP/1.1 403 Forbidden\r\nContent-Length: 7\r\n\r\nrefused";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);  // with the body unread: the client's send is reset
    });
    HttpRequest request;
    request.method = "PUT";
    request.url = QStringLiteral("http://127.0.0.1:%1/object").arg(ntohs(a.sin_port));
    request.bytes = std::string(32 << 20, 'x');
    HostReply reply;
    EXPECT_NO_THROW(reply = http.send(request));
    host.join();
    ::close(listener);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, "refused");
}

TEST_F(HttpTest, ConnectGivesUpAfterItsTimeLimit)
{
    // A listener whose backlog is full drops further connection attempts.
    sockaddr_in a{};
    const int full = listenOnLoopback(0, &a);
    ASSERT_GE(full, 0);
    std::vector<int> waiting;
    for (int i = 0; i < 3; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        waiting.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    http.setConnectTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(postError(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(a.sin_port))), "Connect timed out.");
    for (int s : waiting) ::close(s);
    ::close(full);
}

TEST_F(HttpTest, CancelEndsAPostThatWaitsForAnAnswer)
{
    // Zero is no time limit: only the cancel ends this wait.
    http.setReadTimeout(std::chrono::milliseconds(0));
    server.script({"", Then::Hang});
    auto posting = std::async(std::launch::async, [this] {
        MultipartForm form(kFixedTime);
        form.addFilePart("fileupload", imagePath, "image/jpeg");
        http.postForm(server.url(), form);
    });
    ASSERT_TRUE(server.waitForRequests(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    http.cancel();
    ASSERT_EQ(posting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THROW(posting.get(), UploadCancelled);

    // The client works again once the stop request is cleared.
    http.clearCancel();
    server.script("HTTP/1.1 200 OK", {}, "again");
    EXPECT_EQ(post(), "again");
}

TEST(HttpUrl, KeepsTheTargetAsWrittenAndShowsPortsOtherThanTheSchemesOwn)
{
    struct Case {
        QString url;
        QString target;
        QString hostHeader;
    };
    const Case cases[] = {
        {"http://img.example/.", "/.", "img.example"},
        {"http://img.example", "/", "img.example"},
        {"http://img.example:80/", "/", "img.example"},
        {"http://img.example:8080/up/load.php?a=1&b", "/up/load.php?a=1&b", "img.example:8080"},
        {"HTTP://img.example?q", "/?q", "img.example"},
        // What a request line cannot hold is encoded; what is encoded stays.
        {"http://img.example/a b\tc\rd?q=\x7f", "/a%20b%09c%0Dd?q=%7F", "img.example"},
        {"http://img.example/zdj\u0119cie", "/zdj%C4%99cie", "img.example"},
        {"http://img.example/50%25", "/50%25", "img.example"},
        {"https://img.example", "/", "img.example"},
        {"HTTPS://img.example:443/.", "/.", "img.example"},
        {"https://img.example:80/", "/", "img.example:80"},
        {"http://img.example:443/", "/", "img.example:443"},
    };
    for (const auto& c : cases) {
        const auto url = HttpUrl::parse(c.url);
        ASSERT_TRUE(url) << c.url.toStdString();
        EXPECT_EQ(url->target, c.target);
        EXPECT_EQ(url->hostHeader(), c.hostHeader);
    }
    EXPECT_EQ(HttpUrl::parse("https://img.example/")->port, 443);
    EXPECT_EQ(HttpUrl::parse("http://img.example/a?b#frag")->target, "/a?b");
    // No host, a bad port, or anything but a path after the port (found by
    // fuzzing: the rest went into the request line as a target without '/').
    for (const QString& bad : {QString("img.example/"), QString("http://img.example:99999/"),
                               QString("http://img.example\r\nX-Injected: 1/"), QString("http://img example/"),
                               QString("http://other.test:8ookie: bad=a\x01b"),
                               QString::fromUtf8("http://b.test:\xef\xbf\xbd"
                                                 "081/%zz\r\nX: 1"),
                               QString("http://img.example:80x/"), QString("http://img.example:80\n")})
        EXPECT_FALSE(HttpUrl::parse(bad)) << bad.toStdString();
    const auto base = *HttpUrl::parse("http://a.example:81/dir/page?x");
    EXPECT_EQ(HttpUrl::resolve(base, "other")->toString(), "http://a.example:81/dir/other");
    EXPECT_EQ(HttpUrl::resolve(base, "//b.example/x")->toString(), "http://b.example/x");
}

}  // namespace
