// The receiver hosted the documented way, nginx with PHP-FPM (serve.sh), under
// what PHP's built-in server could not take: bodies far over the limit, a
// length announced but never sent, clients that send or read very slowly;
// and both servers ending on a stop signal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/upload/ReceiverProcess.h"
#include "tests/upload/TestServer.h"
#include "upload/HostClients.h"
#include "upload/UploadErrors.h"

namespace {

constexpr int kLimit = 8 * 1024 * 1024;
constexpr long long kGiB = 1024LL * 1024 * 1024;

// Bytes the server has answered on `fd` within `waitMs` (the reply so far;
// empty when nothing came).
std::string replyOn(int fd, int waitMs)
{
    std::string reply;
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    while (::poll(&p, 1, waitMs) > 0) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
        waitMs = 5000;  // the rest follows without a pause, unless the server stalls
    }
    return reply;
}

class ReceiverStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver = std::make_unique<ReceiverProcess>(
            "serve.sh", root.filePath("store"),
            ReceiverProcess::Settings{{"TARNWICK_RECEIVER_MAX_BYTES", QString::number(kLimit)}});
        ASSERT_TRUE(receiver->ready()) << "the stack did not start";
        image = jpegLikeBytes(kLimit - 1000000);
        QFile f(root.filePath("shot.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }

    // An upload by the program's own client; a stuck server cannot hang the
    // test: after a generous wait the upload is cancelled and fails.
    UploadResult upload(const TlsSettings& tls = {})
    {
        HttpClient http;
        http.setTlsSettings(tls);
        auto result = std::async(std::launch::async, [&] {
            try {
                return uploadToServer1(http, receiver->base(), root.filePath("shot.jpg"));
            } catch (const UploadCancelled&) {
                return UploadResult{QString(), QStringLiteral("cancelled: the server never answered")};
            }
        });
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) http.cancel();
        return result.get();
    }

    // Uploads and fetches the file back through its link.
    void expectUploadServedBack()
    {
        const UploadResult r = upload();
        ASSERT_TRUE(r.errorMessage.isEmpty()) << r.errorMessage.toStdString();
        const std::string served = rawGet(receiver->port(), r.link.mid(r.link.indexOf("/i/")).toStdString());
        const std::size_t bodyAt = served.find("\r\n\r\n");
        ASSERT_NE(bodyAt, std::string::npos);
        EXPECT_TRUE(hasStatus(served, "200 OK")) << served.substr(0, 100);
        EXPECT_EQ(served.substr(bodyAt + 4), image.toStdString());
    }

    QTemporaryDir root;
    std::unique_ptr<ReceiverProcess> receiver;
    QByteArray image;
};

TEST_F(ReceiverStackTest, RefusesABodyOverTheLimitLongBeforeItIsAllSent)
{
    const struct {
        const char* name;
        std::string head;
        std::string block;  // sent again and again, 1 GiB in all
    } cases[] = {
        {"announced length", "Content-Length: " + std::to_string(kGiB) + "\r\n\r\n", std::string(65536, 'x')},
        {"chunked, no length", "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + std::string(65536, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = loopbackConnection(receiver->port());
        ASSERT_GE(fd, 0);
        sendAll(fd,
                "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                "Content-Type: multipart/form-data; boundary=b\r\n" +
                    c.head);
        // Send until the server answers or stops taking bytes.
        long long sent = 0;
        std::string reply;
        while (sent < kGiB && reply.empty()) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                reply = replyOn(fd, 1000);
                break;
            }
            const ssize_t n = ::send(fd, c.block.data(), c.block.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        if (reply.empty()) reply = replyOn(fd, 5000);
        ::close(fd);
        EXPECT_TRUE(hasStatus(reply, "413 ")) << reply;
        EXPECT_LT(sent, 4 * kLimit);
        EXPECT_LT(peakResidentKiB(receiver->processes()), 512 * 1024);
    }
    expectUploadServedBack();
}

TEST_F(ReceiverStackTest, AHugeAnnouncedLengthWithFewBytesLeavesItServing)
{
    const int fd = loopbackConnection(receiver->port());
    ASSERT_GE(fd, 0);
    sendAll(fd,
            "POST / HTTP/1.0\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 100000000000\r\n\r\nabc");
    // Refused from the header alone, without waiting for a body that never comes.
    const std::string reply = replyOn(fd, 30000);
    EXPECT_TRUE(hasStatus(reply, "413 ")) << reply;
    const std::vector<pid_t> servers = receiver->descendants();
    expectUploadServedBack();
    for (const pid_t pid : servers) EXPECT_TRUE(processAlive(pid)) << pid;
    ::close(fd);
}

TEST_F(ReceiverStackTest, ClientsThatNeverReadAnImageDoNotBlockUploads)
{
    const UploadResult first = upload();
    ASSERT_TRUE(first.errorMessage.isEmpty()) << first.errorMessage.toStdString();
    const std::string target = first.link.mid(first.link.indexOf("/i/")).toStdString();
    std::vector<int> readers;
    for (int i = 0; i < 3; ++i) {
        const int fd = loopbackConnection(receiver->port(), 4096);
        ASSERT_GE(fd, 0);
        sendAll(fd, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        readers.push_back(fd);
    }
    // The image is being sent to each of them, far more than fits in flight.
    for (const int fd : readers) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 30000), 1);
    }
    expectUploadServedBack();
    // The upload did not wait for the server to give up on them: each still
    // gets the whole image once it reads.
    for (const int fd : readers) {
        const std::string reply = replyOn(fd, 30000);
        const std::size_t bodyAt = reply.find("\r\n\r\n");
        EXPECT_TRUE(hasStatus(reply, "200 OK")) << reply.substr(0, 100);
        EXPECT_TRUE(bodyAt != std::string::npos && reply.substr(bodyAt + 4) == image.toStdString())
            << reply.size() << " bytes";
        ::close(fd);
    }
}

TEST_F(ReceiverStackTest, SlowUploadersDoNotHoldUpAnUpload)
{
    // Far more uploaders than PHP-FPM has workers, each announcing a large
    // body and sending a few bytes of it every second.
    constexpr int kSlow = 50;
    // They keep sending for longer than upload() waits before it gives up.
    constexpr int kMaxRounds = 90;
    const std::string head =
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: " +
        std::to_string(kLimit) +
        "\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"fileupload\"; filename=\"s.jpg\"\r\n\r\n";
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int fd = loopbackConnection(receiver->port());
        ASSERT_GE(fd, 0);
        sendAll(fd, head);
        slow.push_back(fd);
    }
    std::atomic<bool> uploaded = false;
    std::atomic<int> rounds = 0;
    std::thread trickle([&] {
        for (; rounds < kMaxRounds && !uploaded; ++rounds) {
            for (const int fd : slow)
                ::send(fd,
                       "\xff\xd8\xff\xe0"
                       "abcdef",
                       10, MSG_NOSIGNAL);
            for (int i = 0; i < 20 && !uploaded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The server has had them all for a while before the upload starts.
    while (rounds < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const UploadResult r = upload();
    uploaded = true;
    trickle.join();
    EXPECT_TRUE(r.errorMessage.isEmpty()) << r.errorMessage.toStdString();
    // It went through while every slow body was still arriving.
    for (const int fd : slow) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "a slow uploader got an answer or was cut off";
        ::close(fd);
    }
    expectUploadServedBack();
}

TEST_F(ReceiverStackTest, ServesHttpsWithALocalCaOnlyItsCaFileTrusts)
{
    receiver = std::make_unique<ReceiverProcess>("serve.sh", root.filePath("store"),
                                                 ReceiverProcess::Settings{{"TARNWICK_RECEIVER_TLS", "on"}});
    ASSERT_TRUE(receiver->ready()) << "the stack did not start";
    ASSERT_FALSE(receiver->caFile().isEmpty());

    // The CA went into no trust store: without cafile the upload is refused.
    const UploadResult untrusted = upload();
    EXPECT_EQ(untrusted.errorMessage, "Certificate verify failed: unable to get local issuer certificate");
    EXPECT_TRUE(curlGet(receiver->base() + "/").isEmpty());

    const UploadResult r = upload({receiver->caFile().toStdString()});
    ASSERT_EQ(r.errorMessage, "");
    EXPECT_TRUE(r.link.startsWith(receiver->base() + "/i/")) << r.link.toStdString();
    EXPECT_EQ(curlGet(r.link, receiver->caFile()), image);
}

TEST_F(ReceiverStackTest, AStopSignalEndsBothServers)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        if (!receiver) {
            receiver = std::make_unique<ReceiverProcess>("serve.sh", root.filePath("store"));
            ASSERT_TRUE(receiver->ready());
        }
        const std::vector<pid_t> servers = receiver->descendants();
        ASSERT_GE(servers.size(), 2u);  // nginx, PHP-FPM's master and its workers
        EXPECT_EQ(receiver->stop(signal), 0);
        for (const pid_t pid : servers) EXPECT_FALSE(processAlive(pid)) << pid;
        EXPECT_LT(loopbackConnection(receiver->port()), 0);
        receiver.reset();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
