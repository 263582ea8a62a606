#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

#include "tests/upload/TestServer.h"
#include "tests/upload/TlsTestServer.h"
#include "upload/UploadQueue.h"

namespace {

using Then = ScriptedReply::Then;

const std::string kStart1 = "style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='";

std::string pageWithLink(const std::string& link)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p " + kStart1 + link + "'>link</a>";
}

class QueueTest : public ::testing::Test {
protected:
    QString image(const char* name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff jpeg");
        return path;
    }

    // Records every result the queue reports.
    void listen(UploadQueue& queue)
    {
        QObject::connect(&queue, &UploadQueue::uploadFinished,
                         [this](const QString& path, const QString& link, const QString& error) {
                             results.push_back({path, link, error});
                         });
    }

    // Runs the event loop until `count` results arrived or a long time passed.
    bool waitForResults(int count)
    {
        QElapsedTimer t;
        t.start();
        while (results.size() < count && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return results.size() >= count;
    }

    // An uploader file that posts to the test server and takes the reply's text as the link.
    QString uploaderFile()
    {
        const QString path = dir.filePath("host.sxcu");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"RequestURL":"%1","FileFormName":"file","URL":"{response}"})")
                    .arg(server.url("/up"))
                    .toUtf8());
        return path;
    }

    QList<QStringList> results;

    QTemporaryDir dir;
    TestServer server;
};

TEST_F(QueueTest, EachUploadConnectsWithItsOwnOptions)
{
    const TestCa ca;
    const QString caFile = dir.filePath("ca.pem");
    ca.writePem(caFile);
    const TlsTestServer tls(server.port(), ca.issue("IP:127.0.0.1"));
    server.script({pageWithLink("https://h/trusted.jpg")});
    // A listener nobody accepts on: the handshake never gets an answer.
    std::uint16_t deafPort = 0;
    const int deaf = loopbackListener(&deafPort);

    UploadQueue queue;
    listen(queue);
    const QString trusted = image("trusted.jpg"), untrusted = image("untrusted.jpg"), stalled = image("stalled.jpg");
    queue.enqueue(1, tls.host(), trusted, {.tls = {.caFile = caFile.toStdString()}});
    queue.enqueue(1, tls.host(), untrusted);
    queue.enqueue(1, QStringLiteral("https://127.0.0.1:%1").arg(deafPort), stalled,
                  {.connectTimeout = std::chrono::milliseconds(200)});
    ASSERT_TRUE(waitForResults(3));
    ::close(deaf);
    const QList<QStringList> expected = {
        {trusted, "https://h/trusted.jpg", ""},
        {untrusted, "", "Certificate verify failed: unable to get local issuer certificate"},
        {stalled, "", "Connect timed out."},
    };
    EXPECT_EQ(results, expected);
}

TEST_F(QueueTest, UploadsQueuedDuringASlowUploadArriveInOrder)
{
    server.script({pageWithLink("http://h/1.jpg"), Then::Close, std::chrono::milliseconds(600)});
    server.script({pageWithLink("http://h/2.jpg")});
    server.script("HTTP/1.1 200 OK", {}, "http://h/custom.jpg");
    server.script({pageWithLink("http://h/3.jpg")});

    UploadQueue queue;
    listen(queue);
    const QString first = image("1.jpg"), second = image("2.jpg"), third = image("3.jpg");
    const QString custom = image("custom.jpg");
    queue.enqueue(1, server.host(), first);
    ASSERT_TRUE(server.waitForRequests(1));  // the slow one is under way
    queue.enqueue(1, server.host(), second);
    queue.enqueue(-1, server.host(), image("local.jpg"));
    queue.enqueue(2, {}, custom, {.uploaderPath = uploaderFile()});
    queue.enqueue(1, server.host(), third);

    ASSERT_TRUE(waitForResults(5));
    const QList<QStringList> expected = {
        {first, "http://h/1.jpg", ""},
        {second, "http://h/2.jpg", ""},
        {dir.filePath("local.jpg"), dir.filePath("local.jpg"), ""},
        {custom, "http://h/custom.jpg", ""},
        {third, "http://h/3.jpg", ""},
    };
    EXPECT_EQ(results, expected);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(QueueTest, FailuresComeBackAsMessagesWithAnEmptyLink)
{
    server.script("HTTP/1.1 404 Not Found", {}, "");
    UploadQueue queue;
    listen(queue);
    queue.enqueue(0, server.host(), image("a.jpg"));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(results.at(0).at(1), "");
    EXPECT_EQ(results.at(0).at(2), "HTTP/1.1 404 Not Found");
}

// Hosts that answer without error but hand out no link: each upload
// fails with the one message, and nothing else reaches the user.
TEST_F(QueueTest, RepliesWithoutALinkFailWithTheNoLinkMessage)
{
    const std::string start0 = "<p><a class=\"miejsce_na_link\" href=\"/images/free";
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const struct {
        const char* name;
        int server;
        std::vector<std::string> replies;
    } cases[] = {
        // The page is cut short after the link: the rest is no part of it.
        {"server 1 without the end marker", 1, {ok + "<p " + kStart1 + "http://h/abc.jpg\r\n<script>x()</script>"}},
        {"server 0 without the end marker", 0, {ok + start0 + "/abc.jpg\r\n<script>x()</script>"}},
        {"server 1 without a start marker", 1, {ok + "<p>Upload failed</p>"}},
        {"server 1 naming a script", 1, {pageWithLink("javascript:alert(1)")}},
        {"server 1 with a space in it", 1, {pageWithLink("http://h/a b.jpg")}},
        {"server 1 in a redirect loop", 1,
         std::vector<std::string>(HttpClient::kRedirectMaximum,
                                  "HTTP/1.1 302 Found\r\nLocation: /\r\nContent-Length: 0\r\n\r\n")},
        {"uploader with an error page", 2, {ok + "<html><body>Upload failed</body></html>"}},
        {"uploader with a relative link", 2, {ok + "/f/abc.jpg"}},
    };
    UploadQueue queue;
    listen(queue);
    QList<QStringList> expected;
    for (const auto& c : cases) {
        for (const std::string& reply : c.replies) server.script({reply});
        const QString file = image((std::string(c.name) + ".jpg").c_str());
        queue.enqueue(c.server, server.host(), file, {.uploaderPath = c.server == 2 ? uploaderFile() : QString()});
        expected.push_back({file, "", "The host's reply holds no link."});
    }
    ASSERT_TRUE(waitForResults(std::size(cases)));
    EXPECT_EQ(results, expected);
}

TEST_F(QueueTest, ASilentHostTimesOutAndTheQueueMovesOn)
{
    server.script({"", Then::Hang});
    server.script({pageWithLink("http://h/next.jpg")});
    UploadQueue queue;
    listen(queue);
    server.script({"", Then::Hang});
    const QString silent = image("silent.jpg"), next = image("next.jpg"), custom = image("custom.jpg");
    queue.enqueue(1, server.host(), silent, {.readTimeout = std::chrono::milliseconds(200)});
    queue.enqueue(1, server.host(), next, {.readTimeout = std::chrono::milliseconds(200)});
    queue.enqueue(2, {}, custom, {.readTimeout = std::chrono::milliseconds(200), .uploaderPath = uploaderFile()});
    ASSERT_TRUE(waitForResults(3));
    const QList<QStringList> expected = {
        {silent, "", "Read timed out."},
        {next, "http://h/next.jpg", ""},
        {custom, "", "Read timed out."},
    };
    EXPECT_EQ(results, expected);
    EXPECT_TRUE(QFile::exists(silent) && QFile::exists(next)) << "captures stay as they are";
}

TEST_F(QueueTest, CancelAllStopsAHangingUploadWhileTheEventLoopRuns)
{
    server.script({"", Then::Hang});
    auto queue = std::make_unique<UploadQueue>();
    listen(*queue);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    queue->enqueue(1, server.host(), image("hang.jpg"));
    queue->enqueue(1, server.host(), image("queued.jpg"));
    ASSERT_TRUE(server.waitForRequests(1));
    QElapsedTimer hanging;
    hanging.start();
    while (hanging.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(ticks, 5) << "the timer must keep ticking while the upload hangs";

    queue->cancelAll();
    queue.reset();  // joins the worker; hangs here if the cancel did not reach it
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 0) << "cancelled and dropped uploads report nothing";
    EXPECT_EQ(server.requests().size(), 1u) << "the queued upload was dropped";
}

TEST_F(QueueTest, QueueWorksAgainAfterCancelAll)
{
    server.script({"", Then::Hang});
    server.script({pageWithLink("http://h/after.jpg")});
    UploadQueue queue;
    listen(queue);
    queue.enqueue(1, server.host(), image("x.jpg"));
    ASSERT_TRUE(server.waitForRequests(1));
    queue.cancelAll();
    queue.enqueue(1, server.host(), image("y.jpg"));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(results.at(0).at(1), "http://h/after.jpg");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
