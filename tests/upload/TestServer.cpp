/*
 * Runs a scripted HTTP server on one background thread and supplies the raw loopback socket
 * helpers that go with it. The constructor opens a listener and a stop pipe, then starts serve(),
 * which takes one connection at a time and passes it to handle(); that reads a request, records
 * it, takes the next reply off the queue and sends it. Test threads and the server thread share
 * the replies, requests and connection count under mutex_, while the pace and the streamed byte
 * count are atomics. A reply has to be scripted before its request arrives, or the client gets the
 * 599 fallback.
 */
#include "tests/upload/TestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

// The thread starts last because serve() polls the listener and the pipe at once. port_ is set
// before that and never changes, so host() and url() read it without the lock.
TestServer::TestServer()
{
    listener_ = loopbackListener(&port_);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("test server cannot make a pipe");
    thread_ = std::thread([this] { serve(); });
}

TestServer::~TestServer()
{
    // Nobody reads this byte, so the pipe stays readable and every later poll on the server thread
    // sees it too. The descriptors are closed only after the join, since the thread still polls
    // them until then.
    [[maybe_unused]] const auto n = ::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

QString TestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString TestServer::url(const char* target) const
{
    return QStringLiteral("http://") + host() + QString::fromLatin1(target);
}

void TestServer::script(ScriptedReply reply)
{
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

// No Content-Length is added: with KeepOpen the caller passes one, or the client cannot tell where
// the body ends.
void TestServer::script(const std::string& statusLine, const std::vector<std::string>& headers, const std::string& body,
                        ScriptedReply::Then then)
{
    std::string bytes = statusLine + "\r\n";
    for (const auto& h : headers) bytes += h + "\r\n";
    script({bytes + "\r\n" + body, then, {}});
}

// Returns a copy, because handle() may append to the vector as soon as the lock is released.
std::vector<std::string> TestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool TestServer::waitForRequests(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    // The predicate is checked before any waiting, so requests that came earlier count. The count
    // runs from the server's start, not from the last call.
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
}

int TestServer::connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool TestServer::waitReadable(int fd, int timeoutMs)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    // Stopping wins even when the fd is readable as well. A timeout also gives false, but with the
    // default of -1 there is none. A closed peer makes poll return too, and the caller's recv then
    // reports the end.
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    return n > 0;
}

void TestServer::serve()
{
    for (;;) {
        if (!waitReadable(listener_)) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        handle(fd);
        ::close(fd);
    }
}

void TestServer::setReadRate(std::size_t bytesPerSecond)
{
    readRate_ = bytesPerSecond;
    // Set on the listener, the size goes to the sockets it accepts.
    const int size = 4096;
    if (bytesPerSecond > 0) ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

bool TestServer::pause()
{
    pollfd stop{stopPipe_[0], POLLIN, 0};
    // One step is 1000 / 20 = 50 ms. Only a poll that times out returns 0, so any other result
    // means the server is stopping or poll failed.
    return ::poll(&stop, 1, 1000 / kPaceSteps) == 0;
}

// Appends to `request` until the head and the body its Content-Length announces are in; false when
// the client closes first or the server stops. Bytes that arrive beyond that end stay in the same
// string, so a client has to await its reply before sending the next request.
bool TestServer::readRequest(int fd, std::string* request)
{
    std::size_t headEnd = std::string::npos;
    std::size_t total = std::string::npos;
    char buf[65536];
    while (total == std::string::npos || request->size() < total) {
        // Read afresh each time: a request its client gave up on is then
        // drained at the next case's pace.
        const std::size_t rate = readRate_;
        // At 100000 bytes a second a step reads up to 5000 bytes. The lower bound of 1 keeps a
        // rate under 20 from asking recv for 0 bytes, whose result of 0 would look like a closed
        // connection.
        const std::size_t step = rate > 0 ? std::clamp<std::size_t>(rate / kPaceSteps, 1, sizeof buf) : sizeof buf;
        if (rate > 0 && !request->empty() && !pause()) return false;
        if (!waitReadable(fd)) return false;
        const ssize_t n = ::recv(fd, buf, step, 0);
        if (n <= 0) return false;
        request->append(buf, static_cast<std::size_t>(n));
        // The whole request is searched, not just the new bytes, because the blank line may be
        // split between two reads.
        if (headEnd == std::string::npos && (headEnd = request->find("\r\n\r\n")) != std::string::npos) {
            std::size_t length = 0;
            // The match is case-sensitive and 18 characters long, line break and space included.
            // It must lie before the blank line, so the same text inside a body does not count.
            const std::size_t at = request->find("\r\nContent-Length: ");
            if (at != std::string::npos && at < headEnd)
                length = std::strtoull(request->c_str() + at + 18, nullptr, 10);
            // With the blank line at 100 and a length of 20, the request ends at 100 + 4 + 20 =
            // 124. Without a Content-Length it ends with its head.
            total = headEnd + 4 + length;
        }
    }
    return true;
}

void TestServer::handle(int fd)
{
    for (;;) {
        std::string request;
        if (!readRequest(fd, &request)) return;
        ScriptedReply reply{"HTTP/1.0 599 No scripted reply\r\n\r\n"};
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a client that has its answer will find its
            // request in requests().
            requests_.push_back(request);
            if (!replies_.empty()) {
                reply = replies_.front();
                replies_.pop_front();
            }
        }
        arrived_.notify_all();
        if (reply.delay.count() > 0) {
            pollfd stop{stopPipe_[0], POLLIN, 0};
            // A poll that returns early means the server is stopping, so the reply is dropped.
            if (::poll(&stop, 1, static_cast<int>(reply.delay.count())) != 0) return;
        }
        if (reply.bytesPerSecond > 0)
            sendPaced(fd, reply.bytes, reply.bytesPerSecond);
        else
            sendAll(fd, reply.bytes);
        // A repeating reply ends with the connection closed, whatever `then` says.
        if (!reply.repeat.empty()) {
            stream(fd, reply.repeat);
            return;
        }
        // Close leaves the closing to serve(). KeepOpen reads the next request on the same
        // connection, so connections() does not rise.
        switch (reply.then) {
            case ScriptedReply::Then::Close:
                return;
            case ScriptedReply::Then::KeepOpen:
                continue;
            case ScriptedReply::Then::Hang: {
                // Until the client gives up or the server stops.
                char sink[4096];
                // What arrives here is thrown away and not recorded, and no other connection is
                // served meanwhile.
                while (waitReadable(fd) && ::recv(fd, sink, sizeof sink, 0) > 0) {}
                return;
            }
        }
    }
}

// `piece` must not be empty, or the block would never fill; handle() checks that before calling.
void TestServer::stream(int fd, const std::string& piece)
{
    // Large sends keep the client's receive buffer full.
    std::string block;
    while (block.size() < 256 * 1024) block += piece;
    std::size_t at = 0;  // where the pattern goes on within the block
    const auto end = std::chrono::steady_clock::now() + kStreamFor;
    while (std::chrono::steady_clock::now() < end) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
        // The 100 ms limit brings the loop back to its deadline even when the client reads
        // nothing.
        if (::poll(fds, 2, 100) < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP))) return;
        if (!(fds[0].revents & POLLOUT)) continue;
        // Sends only what fits at the moment, so a full buffer cannot keep the loop from the stop
        // pipe.
        const ssize_t n = ::send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;  // the client has gone
        if (n > 0) {
            streamed_ += static_cast<std::size_t>(n);
            at += static_cast<std::size_t>(n);
            // Restart at a whole piece so the pattern runs on unbroken.
            if (at == block.size()) at = 0;
        }
    }
}

void TestServer::sendPaced(int fd, const std::string& bytes, std::size_t bytesPerSecond)
{
    // At 1000 bytes a second this is 50 bytes every 50 ms. Below 20 a second it stays at 1 byte,
    // so the loop still advances.
    const std::size_t step = std::max<std::size_t>(bytesPerSecond / kPaceSteps, 1);
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        if (at > 0 && !pause()) return;
        const std::size_t size = std::min(step, bytes.size() - at);
        if (::send(fd, bytes.data() + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return;
    }
}

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int loopbackListener(std::uint16_t* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel choose, and getsockname reads the choice back. Clients can connect as
    // soon as this returns: the kernel queues them until they are accepted.
    sockaddr_in a = loopbackAddress(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("test server cannot listen");
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Binds without listening to learn a free port, then closes the probe. Nothing holds the port
// afterwards.
std::uint16_t unusedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopbackAddress(0);
    socklen_t len = sizeof a;
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);
    return ntohs(a.sin_port);
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end
        // the process. A partial send goes round again with the rest.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

int loopbackConnection(std::uint16_t port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

std::string rawGet(std::uint16_t port, const std::string& target)
{
    return rawRequest(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

// Reads until the peer closes, which is why rawGet asks with HTTP/1.0. The reply is empty when
// nothing accepts the connection.
std::string rawRequest(std::uint16_t port, const std::string& request)
{
    const int fd = loopbackConnection(port);
    std::string reply;
    if (fd >= 0) {
        sendAll(fd, request);
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
    }
    return reply;
}
