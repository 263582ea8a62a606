// Uploading as a user meets it: Print Screen with uploading on puts the
// host's link on the clipboard and in the link window, and links of captures
// taken during a slow upload arrive in capture order.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/upload/ReceiverProcess.h"

namespace {

std::string uploadConfig(int port)
{
    return "server=1\ncopylink=1\nshowwindow=1\nstartwindows=0\n"
           "[general]\nfiletype=1\nuploadscreen=1\n"
           "[upload]\nserver1=127.0.0.1:" +
           std::to_string(port) + "\n";
}

// The receiver as its launch script runs it for a user: no echoed fields.
const ReceiverProcess::Settings kPlainReceiver{{"TARNWICK_RECEIVER_ECHO", ""}};

TEST(UploadEndToEnd, LinkFromReceiverReachesClipboardAndLinkWindow)
{
    ProgramDriver app;
    const ReceiverProcess receiver("run.sh", QString::fromStdString((app.dir() / "received").string()), kPlainReceiver);
    ASSERT_TRUE(receiver.ready());
    app.writeConfig(uploadConfig(receiver.port()));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with("http://127.0.0.1:"); })) << app.clipboard();
    std::string link = app.clipboard();
    // The link serves the very file that was captured.
    auto shots = app.captures();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shell("curl -s '" + link + "'"), readFile(shots[0]));

    // The link window shows the same text: select it all and read the
    // primary selection.
    std::string win = shell("xdotool search --onlyvisible --name '^File URL$' | head -1");
    win.erase(win.find_last_not_of("\n") + 1);
    ASSERT_FALSE(win.empty());
    shell("xdotool windowactivate --sync " + win + " key ctrl+a");
    EXPECT_TRUE(waitFor([&] { return shell("xclip -o -selection primary 2>/dev/null") == link; }))
        << shell("xclip -o -selection primary");
}

// The receiver stack with HTTPS from its own local CA, trusted only through
// cafile=: the link comes back over HTTPS and serves the captured file.
TEST(UploadEndToEnd, CaptureGoesOverHttpsToTheReceiverStack)
{
    ProgramDriver app;
    ReceiverProcess::Settings tls = kPlainReceiver;
    tls.emplace_back("TARNWICK_RECEIVER_TLS", "on");
    const ReceiverProcess stack("serve.sh", QString::fromStdString((app.dir() / "received").string()), tls);
    ASSERT_TRUE(stack.ready());
    const std::string ca = stack.caFile().toStdString();
    const std::string base = stack.base().toStdString();
    app.writeConfig(
        "server=1\ncopylink=1\nshowwindow=0\nstartwindows=0\n"
        "[general]\nfiletype=1\nuploadscreen=1\n"
        "[upload]\nserver1=" +
        base + "\ncafile=" + ca + "\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with(base + "/i/"); }, 20000)) << app.clipboard();
    const auto shots = app.captures();
    ASSERT_EQ(shots.size(), 1u);
    const std::string served = shell("curl -s --cacert " + ca + " '" + app.clipboard() + "'");
    EXPECT_FALSE(served.empty());
    EXPECT_TRUE(served == readFile(shots[0])) << served.size() << " bytes served";
}

// A host on 127.0.0.1 that hands each connection to `serve`, one at a
// time, and closes it afterwards.
struct LoopbackHost {
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};

    explicit LoopbackHost(std::function<void(int)> serve)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 8);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this, serve = std::move(serve)] {
            while (!stop) {
                int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                serve(c);
                close(c);
            }
        });
    }
    ~LoopbackHost()
    {
        stop = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
};

// One request: its head and as much body as its Content-Length says.
std::string readRequest(int c)
{
    std::string req;
    char buf[65536];
    size_t need = std::string::npos;
    while (req.size() < need) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, size_t(n));
        auto head = req.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        auto cl = req.find("Content-Length: ");
        need = head + 4 + (cl != std::string::npos && cl < head ? std::stoul(req.substr(cl + 16)) : 0);
    }
    return req;
}

void send(int c, const std::string& reply)
{
    send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// A capture's name as it stands in a link: its spaces encoded.
std::string inLink(std::string name)
{
    for (size_t at; (at = name.find(' ')) != std::string::npos;) name.replace(at, 1, "%20");
    return "http://h/link/" + name;
}

// A host that answers each upload after a delay with a link naming the
// uploaded file, and records the order in which files arrived.
struct SlowHost {
    std::mutex m;
    std::vector<std::string> received;
    LoopbackHost host{[this](int c) { serve(c); }};
    int port = host.port;

    void serve(int c)
    {
        const std::string req = readRequest(c);
        auto f = req.find("filename=\"");
        std::string name = f == std::string::npos ? "?" : req.substr(f + 10, req.find('"', f + 10) - f - 10);
        name = name.substr(name.rfind('/') + 1);
        size_t count;
        {
            std::lock_guard<std::mutex> l(m);
            received.push_back(name);
            count = received.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(count == 1 ? 1500 : 400));
        std::string body = "<html>style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='" + inLink(name) +
                           "'>link</a></html>";
        send(c, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body);
    }
};

TEST(UploadEndToEnd, CapturesDuringSlowUploadArriveInOrder)
{
    SlowHost host;
    ProgramDriver app;
    app.writeConfig(uploadConfig(host.port));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    // Watch the clipboard while three captures are taken, the last two while
    // the first upload still waits for its reply.
    std::vector<std::string> seen;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        while (watching) {
            std::string c = app.clipboard();
            if (c.starts_with("http://h/link/") && (seen.empty() || seen.back() != c)) seen.push_back(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (int i = 0; i < 3; ++i) {
        app.pressKeys("Print");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Every capture is on disk at once, whatever the uploads do.
    EXPECT_EQ(app.captures().size(), 3u);
    bool allDelivered = waitFor([&] { return seen.size() >= 3; }, 10000);
    watching = false;
    watcher.join();
    ASSERT_TRUE(allDelivered) << seen.size();

    auto shots = app.captures();
    ASSERT_EQ(shots.size(), 3u);
    std::lock_guard<std::mutex> l(host.m);
    ASSERT_EQ(host.received.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.received[i], shots[i].filename().string());
        EXPECT_EQ(seen[i], inLink(shots[i].filename().string()));
    }
}

// A host that redirects every request to itself: when the client gives up
// the upload has brought no link, and the tray says so in its error box
// (not an empty link window alone); the capture stays.
TEST(UploadEndToEnd, ARedirectLoopShowsTheNoLinkError)
{
    std::atomic<int> requests{0};
    LoopbackHost host([&](int c) {
        readRequest(c);
        ++requests;
        send(c, "HTTP/1.0 302 Found\r\nLocation: /\r\nContent-Length: 0\r\n\r\n");
    });
    ProgramDriver app;
    app.writeConfig(uploadConfig(host.port));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.messageBoxShown(); }, 20000)) << "no error box";
    const std::string text = app.messageBoxText();
    EXPECT_NE(text.find("The host's reply holds no link."), std::string::npos) << text;
    EXPECT_GE(requests.load(), 2);
    app.pressKeys("Return");
    EXPECT_TRUE(waitFor([&] { return !app.messageBoxShown(); }));
    const auto shots = app.captures();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(readFile(shots[0]).substr(0, 3), "\xff\xd8\xff") << "the capture is kept whole";
    EXPECT_EQ(app.waitExit(300), -1) << "the program must still run";
}

}  // namespace
