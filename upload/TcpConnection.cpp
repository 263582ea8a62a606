#include "upload/TcpConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "upload/HostResolver.h"
#include "upload/SocketErrors.h"
#include "upload/UploadErrors.h"

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kReceiveBlock = 65536;

// The time left until `deadline` as a poll() time-out.
int pollTimeout(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, milliseconds connectTimeout,
                             milliseconds idleTimeout, const CancelToken& cancel, const TlsSettings* tls,
                             SpeedLimit speed)
    : cancel_(cancel),
      idleTimeout_(idleTimeout.count() > 0 ? idleTimeout : milliseconds(-1)),
      speed_(speed),
      host_(host),
      port_(port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = resolveIPv4(host, cancel);

    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throwSocketError(errno);
    // Requests are sent in whole pieces (MSG_MORE joins the small ones), so
    // Nagle's wait for an acknowledgement would only add delay.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // One limit for the connect and the handshake together.
    const bool limited = connectTimeout.count() >= 0;
    const auto deadline = std::chrono::steady_clock::now() + (limited ? connectTimeout : milliseconds(0));
    const auto timeLeft = [&] {
        return limited ? std::max(milliseconds(0),
                                  std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now()))
                       : milliseconds(-1);
    };
    try {
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS) throwSocketError(errno);
            if (!waitFor(POLLOUT, timeLeft())) throw ConnectTimeout();
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) throwSocketError(err);
        }
        if (tls) {
            tls_ = std::make_unique<TlsSession>(fd_, host, *tls);
            while (const short events = tls_->handshake())
                if (!waitFor(events, timeLeft())) throw ConnectTimeout();
        }
    } catch (...) {
        tls_.reset();
        ::close(fd_);
        throw;
    }
}

TcpConnection::TcpConnection(int connectedFd, const std::string& host, std::uint16_t port, milliseconds idleTimeout,
                             const CancelToken& cancel, SpeedLimit speed)
    : cancel_(cancel),
      idleTimeout_(idleTimeout.count() > 0 ? idleTimeout : milliseconds(-1)),
      speed_(speed),
      host_(host),
      port_(port),
      fd_(connectedFd)
{
}

TcpConnection::~TcpConnection()
{
    tls_.reset();
    ::close(fd_);
}

bool TcpConnection::waitFor(short events, milliseconds timeout, SpeedMeter::Direction during)
{
    const bool limited = timeout.count() >= 0;
    const auto deadline = std::chrono::steady_clock::now() + (limited ? timeout : milliseconds(0));
    pollfd fds[2] = {{fd_, events, 0}, {cancel_.fd(), POLLIN, 0}};
    for (;;) {
        cancel_.check();
        // A transfer that trickles wakes this poll only now and then, so the
        // speed window's end bounds each wait as well.
        const bool metered = speed_.measuring(during);
        int waitMs = limited ? pollTimeout(deadline) : -1;
        if (metered) {
            const int windowLeft = pollTimeout(speed_.windowEnd());
            waitMs = waitMs < 0 ? windowLeft : std::min(waitMs, windowLeft);
        }
        const int n = ::poll(fds, 2, waitMs);
        if (n < 0 && errno != EINTR) throwSocketError(errno);
        cancel_.check();
        if (metered) speed_.check();
        // Errors and hang-ups are picked up by the call that follows.
        if (n > 0) return true;
        if (limited && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void TcpConnection::sendAll(const char* data, std::size_t size, bool more)
{
    constexpr auto kSending = SpeedMeter::Direction::Sending;
    speed_.moved(kSending, 0);
    while (size > 0) {
        cancel_.check();
        const IoStep step = sendSome(data, size, more);
        speed_.moved(kSending, step.bytes);
        if (step.wait && !waitFor(step.wait, idleTimeout_, kSending)) throw WriteTimeout();
        data += step.bytes;
        size -= step.bytes;
    }
}

IoStep TcpConnection::sendSome(const char* data, std::size_t size, bool more)
{
    if (tls_) return tls_->send(data, size);
    const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (sent >= 0) return {static_cast<std::size_t>(sent), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, POLLOUT};
    if (errno != EINTR) throwSocketError(errno);
    return {};
}

IoStep TcpConnection::receiveSome(char* buffer, std::size_t capacity)
{
    if (tls_) return tls_->receive(buffer, capacity);
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, capacity, 0);
        if (got >= 0) return {static_cast<std::size_t>(got), 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, POLLIN};
        if (errno != EINTR) throwSocketError(errno);
    }
}

void TcpConnection::flush()
{
    // Setting TCP_NODELAY pushes out pending data at once (tcp(7)).
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool TcpConnection::fill()
{
    if (eof_) return false;
    buffer_.erase(0, bufferStart_);
    bufferStart_ = 0;
    const std::size_t oldSize = buffer_.size();
    for (;;) {
        // A host that keeps data coming never lets recv() block, so the
        // stop request is looked at before every receive, not only in waits.
        cancel_.check();
        buffer_.resize(oldSize + kReceiveBlock);
        const IoStep step = receiveSome(buffer_.data() + oldSize, kReceiveBlock);
        buffer_.resize(oldSize + step.bytes);
        if (step.bytes > 0) {
            // A reply's window starts with its first bytes: the wait for
            // them is the idle timeout's.
            speed_.moved(SpeedMeter::Direction::Receiving, step.bytes);
            return true;
        }
        if (!step.wait) {
            eof_ = true;
            return false;
        }
        if (!waitFor(step.wait, idleTimeout_, SpeedMeter::Direction::Receiving)) throw ReadTimeout();
    }
}

bool TcpConnection::waitReadable(std::chrono::milliseconds timeout)
{
    if (bufferStart_ < buffer_.size() || eof_ || (tls_ && tls_->pending())) return true;
    return waitFor(POLLIN, timeout, SpeedMeter::Direction::Receiving);
}

std::string TcpConnection::readLine(std::size_t maxLength)
{
    std::size_t scanned = 0;  // bytes after bufferStart_ known to hold no LF
    for (;;) {
        const std::size_t lf = buffer_.find('\n', bufferStart_ + scanned);
        if (lf != std::string::npos) {
            std::string line = buffer_.substr(bufferStart_, lf - bufferStart_);
            bufferStart_ = lf + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > maxLength) throw LineTooLong();
            return line;
        }
        // A CR may still come before the LF, hence one byte of slack.
        if (buffer_.size() - bufferStart_ > maxLength + 1) throw LineTooLong();
        scanned = buffer_.size() - bufferStart_;
        if (!fill()) throw ConnectionClosedGracefully();
    }
}

std::size_t TcpConnection::readSome(char* buffer, std::size_t capacity)
{
    if (bufferStart_ == buffer_.size() && !fill()) return 0;
    const std::size_t n = std::min(capacity, buffer_.size() - bufferStart_);
    std::memcpy(buffer, buffer_.data() + bufferStart_, n);
    bufferStart_ += n;
    return n;
}
