#pragma once
// A scripted HTTP server on 127.0.0.1 for the upload tests. It records every
// request's exact bytes and answers each with the next scripted reply, one
// connection at a time.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

struct ScriptedReply {
    enum class Then { Close, KeepOpen, Hang };
    std::string bytes;  // sent as they are; empty sends nothing
    Then then = Then::Close;
    std::chrono::milliseconds delay{0};  // before answering
    // A host that never stops: after `bytes`, this is sent again and again
    // until the client closes (or kStreamFor passed), then the connection
    // is closed.
    std::string repeat{};
    // `bytes` trickled out at this pace; 0: as fast as the client takes them.
    std::size_t bytesPerSecond = 0;
};

class TestServer {
public:
    TestServer();
    ~TestServer();

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:<port>"
    QString host() const;
    QString url(const char* target = "/") const;

    void script(ScriptedReply reply);
    // Shorthand: a whole reply from status line, headers and body.
    void script(const std::string& statusLine, const std::vector<std::string>& headers, const std::string& body,
                ScriptedReply::Then then = ScriptedReply::Then::Close);

    std::vector<std::string> requests() const;
    // Blocks until `count` requests have arrived (or a generous time passed).
    bool waitForRequests(std::size_t count) const;
    int connections() const;
    // Requests are read at this pace (0: at once) through a small receive
    // buffer, as a host that takes them slowly; for connections made after.
    void setReadRate(std::size_t bytesPerSecond);
    // Bytes sent so far by repeating replies.
    std::size_t bytesStreamed() const { return streamed_.load(); }

    static constexpr auto kStreamFor = std::chrono::seconds(30);
    static constexpr std::size_t kPaceSteps = 20;  // a paced transfer's pieces a second

private:
    void serve();
    void handle(int fd);
    bool readRequest(int fd, std::string* request);
    // Waits for the fd or the stop pipe; false when stopping.
    bool waitReadable(int fd, int timeoutMs = -1);
    void stream(int fd, const std::string& piece);
    void sendPaced(int fd, const std::string& bytes, std::size_t bytesPerSecond);
    // Waits a pacing step; false when stopping.
    bool pause();

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<ScriptedReply> replies_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    std::atomic<std::size_t> streamed_{0};
    std::atomic<std::size_t> readRate_{0};
    std::thread thread_;
};

struct sockaddr_in;

// 127.0.0.1 at `port` (0: any free port when binding).
sockaddr_in loopbackAddress(std::uint16_t port);

// A socket listening on 127.0.0.1 at a free port, which goes into `port`;
// throws when there is none.
int loopbackListener(std::uint16_t* port);

// A port on 127.0.0.1 that nothing listens on at the moment.
std::uint16_t unusedPort();

// A connected socket to 127.0.0.1 at `port`, or -1. A `receiveBuffer` size
// (bytes, set before connecting so the window stays that small) makes a
// reader that takes data slowly.
int loopbackConnection(std::uint16_t port, int receiveBuffer = 0);

// Sends all of `bytes`; stops quietly when the peer has gone.
void sendAll(int fd, const std::string& bytes);

// A raw GET on 127.0.0.1; returns the whole reply (head and body).
std::string rawGet(std::uint16_t port, const std::string& target);
// Sends the request's bytes as they are; returns the whole reply.
std::string rawRequest(std::uint16_t port, const std::string& request);

// Readable QString values in test failure messages.
inline void printTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
