// The HTTP client against hosts that are broken or hostile: endless or
// oversized replies, silence, and replies that try to reach into the next
// request. Each ends in a clear error (or a clean request), with bounded
// memory, and the client stays usable.

#include <arpa/inet.h>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/upload/HttpFixture.h"
#include "upload/TcpConnection.h"

namespace {

// Gives piece repeated count times, and an empty string for a count of zero or less.
std::string times(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Leaves the head open: tests append header lines to it and close it themselves with one more
// CRLF.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
// Built from kOk, so it has to stay below it: constants in one source file are initialised from
// top to bottom. Its head is already closed, and whatever a test appends starts with a chunk size
// line.
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kFiller = "body ";

// Every row runs on the same client, so an error that left it in a bad state would also show in
// the rows after it.
TEST_F(HttpTest, OversizedRepliesEndInAClearError)
{
    struct Case {
        const char* what;
        // One reply for each request the post leads to; the redirect row needs two.
        std::vector<ScriptedReply> replies;
        std::string error;
    };
    // The sizes sit just past a limit, or reach one limit without touching another. 101 lines is
    // one more than the accepted 100. Five lines of 16005 bytes make 80025, over 65536, while the
    // line count stays low. 16777217 is 16 MiB plus one byte. The huge chunk announces the largest
    // signed 64-bit number, and the endless chunks carry 1024 bytes each, which is 400 in hex.
    const Case cases[] = {
        {"endless header lines", {{kOk, Then::Close, {}, "X-Filler: 0123456789\r\n"}}, "Reply header too large."},
        {"endless cookies", {{kOk, Then::Close, {}, "Set-Cookie: c=v; Path=/\r\n"}}, "Reply header too large."},
        {"101 header lines", {{kOk + times("X: y\r\n", 101) + "\r\nbody"}}, "Reply header too large."},
        {"a head over 64 KiB",
         {{kOk + times("X: " + std::string(16000, 'y') + "\r\n", 5) + "\r\n"}},
         "Reply header too large."},
        {"endless 100 Continue", {{"", Then::Close, {}, kContinue}}, "Too many 100 Continue replies."},
        {"17 times 100 Continue", {{times(kContinue, 17) + kOk + "\r\nlate"}}, "Too many 100 Continue replies."},
        {"endless body", {{kOk + "\r\n", Then::Close, {}, kFiller}}, "Reply too large."},
        {"Content-Length over the limit",
         {{kOk + "Content-Length: 16777217\r\n\r\n", Then::Close, {}, kFiller}},
         "Reply too large."},
        {"huge chunk", {{kChunked + "7FFFFFFFFFFFFFFF\r\n", Then::Close, {}, kFiller}}, "Reply too large."},
        {"endless chunks",
         {{kChunked, Then::Close, {}, "400\r\n" + std::string(1024, 'c') + "\r\n"}},
         "Reply too large."},
        {"endless trailer", {{kChunked + "0\r\n", Then::Close, {}, "T: x\r\n"}}, "Reply header too large."},
        // Dropped bodies are bounded too; the status still decides.
        {"error status, endless body", {{"HTTP/1.1 500 Oops\r\n\r\n", Then::Close, {}, kFiller}}, "HTTP/1.1 500 Oops"},
        {"redirect, endless body",
         {{"HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", Then::Close, {}, kFiller},
          {"HTTP/1.1 404 Followed\r\n\r\n"}},
         "HTTP/1.1 404 Followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole exchange is queued before the post starts, since posting blocks this thread
        // until the client is done.
        for (const auto& reply : c.replies) server.script(reply);
        // A reply that is wrongly accepted gives an empty string here and fails the comparison
        // too.
        EXPECT_EQ(postError(server.url()), c.error);
    }
    server.script("HTTP/1.1 200 OK", {}, "still works");
    EXPECT_EQ(post(), "still works");
}

// The accepting side of the limits above: each value here is the largest that passes, one below a
// refused row.
TEST_F(HttpTest, RepliesAtTheLimitsStillWork)
{
    server.script({kOk + times("X: y\r\n", 100) + "\r\nhundred lines"});
    EXPECT_EQ(post(), "hundred lines");
    server.script({times(kContinue, 16) + kOk + "\r\nafter sixteen"});
    EXPECT_EQ(post(), "after sixteen");
    const std::size_t limit = 16 * 1024 * 1024;
    // The body is exactly 16777216 bytes, as announced. One byte more in Content-Length is the
    // refused row of the test above.
    server.script("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(limit)}, std::string(limit, 'b'));
    EXPECT_EQ(post().size(), static_cast<qsizetype>(limit));
}

TEST_F(HttpTest, CancelStopsAHostThatNeverStopsSending)
{
    // Without limits only the stop request can end these replies, and the
    // client always has data waiting, so it must look between reads.
    http.setLimits(
        {.maxBodyBytes = SIZE_MAX, .maxHeaderLines = SIZE_MAX, .maxHeadBytes = SIZE_MAX, .maxInterimReplies = INT_MAX});
    struct Case {
        const char* what;
        ScriptedReply reply;
    };
    // Each row keeps the client busy at a different stage: before the final status, in the body of
    // an error, and inside one chunk of a redirect's body.
    const Case cases[] = {
        {"endless 100 Continue", {"", Then::Close, {}, kContinue}},
        {"endless error body", {"HTTP/1.1 500 Oops\r\n\r\n", Then::Close, {}, kFiller}},
        {"huge chunk",
         {"HTTP/1.1 302 Found\r\nLocation: /x\r\nTransfer-Encoding: chunked\r\n\r\n"
          "7FFFFFFFFFFFFFFF\r\n",
          Then::Close,
          {},
          kFiller}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before ended with a cancel, which has to be cleared before this row posts.
        http.clearCancel();
        server.script(c.reply);
        // The counter runs on across the rows, so progress is measured from its value at the start
        // of this one. The 32 MiB waited for is twice the 16 MiB body limit the other tests meet,
        // so a limit still in force would end the post first.
        const std::size_t before = server.bytesStreamed();
        // Posting runs on its own thread so that this one can cancel it. An exception from post()
        // is kept in the future and thrown again by get().
        auto posting = std::async(std::launch::async, [this] { post(); });
        // Stop it once the host is well into streaming.
        while (server.bytesStreamed() < before + 32 * 1024 * 1024 &&
               posting.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {}
        // Also reached when the post ended early, because the loop above watches the future as
        // well; the checks below then report it.
        http.cancel();
        ASSERT_EQ(posting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_THROW(posting.get(), UploadCancelled);
    }
}

TEST_F(HttpTest, SilentHostsTimeOut)
{
    // Short enough to keep the test quick; it holds for both silent replies.
    http.setReadTimeout(std::chrono::milliseconds(200));
    server.script({"", Then::Hang});
    EXPECT_EQ(postError(server.url()), "Read timed out.");
    // Three of the ten promised bytes arrive, so the wait that times out is in the middle of a
    // body, not before the status line.
    server.script({kOk + "Content-Length: 10\r\n\r\nabc", Then::Hang});
    EXPECT_EQ(postError(server.url()), "Read timed out.");

    // A host that never takes the request: a listener nobody accepts on,
    // and a file larger than the socket buffers can hold.
    const int deaf = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port; getsockname below writes the chosen one back into
    // this address.
    sockaddr_in a = loopbackAddress(0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(deaf, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The kernel completes connections for a listening socket without an accept, so connecting
    // succeeds and the time runs out while writing.
    ASSERT_EQ(::listen(deaf, 1), 0);
    ::getsockname(deaf, reinterpret_cast<sockaddr*>(&a), &len);
    QFile big(dir.filePath("big.jpg"));
    // Only the length matters, so the file is stretched to 64 MiB without writing any content.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(64 * 1024 * 1024));
    big.close();
    MultipartForm form(kFixedTime);
    form.addFilePart("fileupload", big.fileName(), "image/jpeg");
    try {
        http.postForm(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(a.sin_port)), form);
        // Records the failure without leaving the test, so the listener is still closed below.
        ADD_FAILURE() << "the post did not time out";
    } catch (const UploadError& e) {
        EXPECT_STREQ(e.what(), "Write timed out.");
    }
    ::close(deaf);
}

TEST_F(HttpTest, TransfersUnderTheSpeedLimitFailWhileFastOnesGoThrough)
{
    // The real limit (1 KiB/s over 30 s) with its window scaled down; the
    // idle limit is far off, so only the speed can end these transfers.
    http.setSpeedLimit({1024, std::chrono::seconds(1)});
    // Sixty seconds is also longer than the 20 seconds a row may take, so an idle timeout cannot
    // be what ends it.
    http.setReadTimeout(std::chrono::seconds(60));
    // A small send buffer on the client's side too, so that a slow reader
    // holds the request back at once instead of after megabytes.
    CancelToken stop;
    // Connects while the socket still blocks, so the result is known at once, and only then makes
    // it non-blocking for TcpConnection. These connections watch the local stop token, which is
    // why a row that hangs has to cancel both that and the client. The lambda holds stop by
    // reference, so stop has to outlive every connection made here.
    const auto smallSendBuffer = [&](const std::string& host, std::uint16_t port, bool) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int size = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        const sockaddr_in a = loopbackAddress(port);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        return std::make_unique<TcpConnection>(fd, host, port, std::chrono::seconds(60), stop, http.speedLimit());
    };
    // At 100 KB/s this takes about 2.5 seconds, longer than the one-second window, so the fast
    // rows are measured too. At 200 B/s it would take over twenty minutes.
    const std::string page(250'000, 'p');
    const std::string tooSlow = "Transfer too slow: under 1024 bytes a second for 1 second.";
    struct Case {
        const char* what;
        std::size_t replyRate, requestReadRate;  // bytes a second, 0: at once
        std::size_t fileSize;
        std::string error;
    };
    const Case cases[] = {
        {"reply trickled at 200 B/s", 200, 0, 10, tooSlow},
        {"request taken at 200 B/s", 0, 200, 250'000, tooSlow},
        {"reply at 100 KB/s", 100'000, 0, 10, ""},
        {"request taken at 100 KB/s", 0, 100'000, 250'000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(dir.filePath("shot.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(c.fileSize));
        file.close();
        server.setReadRate(c.requestReadRate);
        // Rows that read the request at once get an empty Connector, so the small send buffer of
        // the row before is not carried over.
        http.setConnector(c.requestReadRate ? HttpClient::Connector(smallSendBuffer) : HttpClient::Connector());
        server.script({kOk + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page,
                       Then::Close,
                       {},
                       {},
                       c.replyRate});
        // Every outcome becomes a pair of received size and error text. A cancel turns into a text
        // no row expects, so a hang shows up as a readable mismatch.
        auto posting = std::async(std::launch::async, [&] {
            MultipartForm form(kFixedTime);
            form.addFilePart("file", file.fileName(), "image/jpeg");
            try {
                return std::make_pair(http.postForm(server.url(), form).size(), std::string());
            } catch (const UploadError& e) {
                return std::make_pair(qsizetype(0), std::string(e.what()));
            } catch (const UploadCancelled&) {
                return std::make_pair(qsizetype(0), std::string("still running after 20 s"));
            }
        });
        // A future from std::async waits for its task when destroyed, so a post that hangs has to
        // be cancelled before the test can go on.
        if (posting.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            http.cancel();
            stop.cancel();
        }
        const auto [received, error] = posting.get();
        // Both tokens are cleared, whether or not this row used them, so that the next row starts
        // fresh.
        http.clearCancel();
        stop.reset();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(received, c.error.empty() ? qsizetype(page.size()) : 0);
        // A complete request holds the file plus its head and form framing, so it must be larger
        // than the file alone.
        if (c.requestReadRate && c.error.empty()) {
            ASSERT_TRUE(server.waitForRequests(1));
            EXPECT_GT(server.requests().back().size(), c.fileSize) << "the whole request arrived";
        }
    }
}

TEST_F(HttpTest, NothingFromAReplyBreaksARequestHead)
{
    // Ends in a slash, so the text appended to it becomes the path.
    const std::string here = server.url().toStdString();
    server.script("HTTP/1.1 302 Found", {"Location: " + here + "a b\rX-Injected: 1\r"}, "");
    server.script("HTTP/1.1 302 Found", {"Location: " + here + "t\tab?q=x y"}, "");
    server.script("HTTP/1.1 302 Found", {"Location: rel ative\rX-Injected: 1"}, "");
    // Two of the three cookies hold a control character; only good=1 may come back in the next
    // request.
    server.script("HTTP/1.1 200 OK",
                  {"Set-Cookie: bad=x\ry; Path=/", "Set-Cookie: tab=a\tb; Path=/", "Set-Cookie: good=1; Path=/"},
                  "redirected");
    server.script("HTTP/1.1 200 OK", {}, "with cookies");
    EXPECT_EQ(post(), "redirected");
    EXPECT_EQ(post(), "with cookies");

    const auto requests = server.requests();
    // The first post makes four requests, the original and three redirected ones; the second post
    // adds the fifth.
    ASSERT_EQ(requests.size(), 5u);
    // The space turns into %20 and both carriage returns into %0D, so the would-be header stays
    // inside the path.
    EXPECT_EQ(requestLine(requests[1]), "POST /a%20b%0DX-Injected:%201%0D HTTP/1.0");
    EXPECT_EQ(requestLine(requests[2]), "POST /t%09ab?q=x%20y HTTP/1.0");
    EXPECT_EQ(requestLine(requests[3]), "POST /rel%20ative%0DX-Injected:%201 HTTP/1.0");
    const std::string cookieHead = head(requests[4]);
    // Matching the end of the head shows that the cookie line holds good=1 and nothing else.
    EXPECT_TRUE(cookieHead.ends_with("\r\nCookie: good=1\r\n\r\n")) << cookieHead;
    for (const auto& r : requests) {
        const std::string h = head(r);
        // Looks at every CR, not just the first. A head ends in CRLF, so there is a character
        // after each one to read.
        for (std::size_t cr = h.find('\r'); cr != std::string::npos; cr = h.find('\r', cr + 1))
            EXPECT_EQ(h[cr + 1], '\n') << "a bare CR in\n" << h;
        EXPECT_EQ(h.find("\nX-Injected"), std::string::npos) << h;
    }
}

}  // namespace
