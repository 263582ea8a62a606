#pragma once
// TLS (OpenSSL 3) over a connected non-blocking socket the caller owns and
// polls. Nothing here waits: every call does what it can now and says which
// socket event to wait for before it is called again, so the caller's poll
// loop keeps its cancel token and time limits during the handshake and the
// transfer. The peer must show a certificate that chains to the system's
// trust store or to the extra CA file, is in date, and names the host the
// connection was made for (TLS 1.2 or newer, SNI sent for host names).
// There is no way to turn the checks off. Failures throw UploadError with a
// text for the user: the certificate's fault as OpenSSL names it, a name
// mismatch, or the handshake's failure.

#include <cstddef>
#include <memory>
#include <string>

// What a connection to an https URL trusts.
struct TlsSettings {
    std::string caFile{};  // PEM file of extra trusted certificates; empty: none
};

// The outcome of one non-blocking step. `wait` holds poll() events (POLLIN,
// POLLOUT) when nothing could be done yet: wait for them and call again with
// the same arguments. Otherwise `bytes` were moved; a receive of 0 bytes
// without `wait` is the end of the stream.
struct IoStep {
    std::size_t bytes = 0;
    short wait = 0;
};

class TlsSession {
public:
    // Sets up the session for `host` on `fd`; throws when the CA file
    // cannot be loaded.
    TlsSession(int fd, const std::string& host, const TlsSettings& settings);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Advances the handshake; the events to wait for, 0 once it is done.
    short handshake();
    IoStep send(const char* data, std::size_t size);
    IoStep receive(char* buffer, std::size_t capacity);
    // Decrypted bytes are waiting: a receive will not need the socket.
    bool pending() const;

private:
    // What an OpenSSL call's failure means: the events to wait for, or a
    // thrown error. `handshaking` picks the handshake's texts.
    short waitOrThrow(int result, bool handshaking);

    struct Handles;
    std::unique_ptr<Handles> h_;
    std::string host_;
    int fd_;
    int lastErrno_ = 0;        // of the socket call that failed last
    bool peerClosed_ = false;  // a receive saw the end of the stream
    friend struct TlsSocketBio;
};
