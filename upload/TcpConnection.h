#pragma once
// One TCP connection on a non-blocking POSIX socket. Every wait polls the
// socket together with the cancel token, so a stop request ends any wait at
// once, and the token is also looked at before every receive and send, so a
// host that never lets a call block cannot hold off a stop either. A wait
// for the peer longer than the idle timeout fails (ReadTimeout when
// receiving, WriteTimeout when sending). Failures come out as the
// upload's exceptions. With TLS settings the connection speaks TLS
// (TlsSession) over the same socket and the same waits; the connect time
// limit covers the TCP connect and the handshake together, and the idle
// limit starts after them. With a speed limit, a transfer that keeps moving
// but too slowly fails as well (SpeedMeter).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "upload/CancelToken.h"
#include "upload/SpeedMeter.h"
#include "upload/TlsSession.h"

class TcpConnection {
public:
    // Resolves, connects and, with `tls`, completes the handshake;
    // ConnectTimeout after `connectTimeout` (negative: no limit). A zero
    // or negative `idleTimeout` lets a receive or send wait without limit.
    TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds connectTimeout,
                  std::chrono::milliseconds idleTimeout, const CancelToken& cancel, const TlsSettings* tls = nullptr,
                  SpeedLimit speed = {});
    // Takes over a socket already connected to host:port (in non-blocking
    // mode), for a connection made some other way; plain, never TLS.
    TcpConnection(int connectedFd, const std::string& host, std::uint16_t port, std::chrono::milliseconds idleTimeout,
                  const CancelToken& cancel, SpeedLimit speed = {});
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    bool secure() const { return tls_ != nullptr; }
    // False once the peer has closed its side (seen while reading).
    bool peerOpen() const { return !eof_; }

    // With `more`, the kernel may hold the bytes back to join them with
    // the next send; the last piece of a request goes without it.
    void sendAll(const char* data, std::size_t size, bool more = false);
    // Sends what MSG_MORE held back.
    void flush();

    // A line up to LF, without the LF and a CR before it. Throws
    // ConnectionClosedGracefully at the end of the stream and
    // LineTooLong for a line over `maxLength`.
    std::string readLine(std::size_t maxLength);

    // Up to `capacity` bytes; 0 at the end of the stream.
    std::size_t readSome(char* buffer, std::size_t capacity);

    // Waits until data (or the end of the stream) can be read; false when
    // `timeout` passed first. A negative timeout waits without limit.
    bool waitReadable(std::chrono::milliseconds timeout);

private:
    // Polls the socket for `events` and the cancel token. Returns false on
    // time-out (a negative one never ends); throws UploadCancelled when
    // cancelled, TransferTooSlow when the transfer in `during` falls under
    // the speed limit meanwhile.
    bool waitFor(short events, std::chrono::milliseconds timeout,
                 SpeedMeter::Direction during = SpeedMeter::Direction::None);
    // Fills the buffer; false at the end of the stream.
    bool fill();
    IoStep sendSome(const char* data, std::size_t size, bool more);
    IoStep receiveSome(char* buffer, std::size_t capacity);

    const CancelToken& cancel_;
    std::chrono::milliseconds idleTimeout_;
    SpeedMeter speed_;
    std::string host_;
    std::uint16_t port_;
    int fd_ = -1;
    std::unique_ptr<TlsSession> tls_;
    bool eof_ = false;
    std::string buffer_;
    std::size_t bufferStart_ = 0;
};
