#include "upload/TlsSession.h"

#include <arpa/inet.h>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>

#include "upload/SocketErrors.h"
#include "upload/UploadErrors.h"

struct TlsSession::Handles {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Handles()
    {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }
};

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when
// the host has gone; this one sends with MSG_NOSIGNAL, as the plain path
// does, and keeps the errno for the error text.
struct TlsSocketBio {
    static TlsSession* session(BIO* bio) { return static_cast<TlsSession*>(BIO_get_data(bio)); }

    static int write(BIO* bio, const char* data, int size)
    {
        BIO_clear_retry_flags(bio);
        const ssize_t n = ::send(session(bio)->fd_, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (n < 0) noteFailure(bio, errno, false);
        return static_cast<int>(n);
    }

    static int read(BIO* bio, char* buffer, int size)
    {
        BIO_clear_retry_flags(bio);
        const ssize_t n = ::recv(session(bio)->fd_, buffer, static_cast<std::size_t>(size), 0);
        if (n < 0) noteFailure(bio, errno, true);
        if (n == 0) session(bio)->peerClosed_ = true;
        return static_cast<int>(n);
    }

    static void noteFailure(BIO* bio, int err, bool reading)
    {
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
            reading ? BIO_set_retry_read(bio) : BIO_set_retry_write(bio);
            return;
        }
        session(bio)->lastErrno_ = err;
    }

    // OpenSSL asks BIO_CTRL_EOF to tell a closed connection from a failed
    // read; only then does SSL_OP_IGNORE_UNEXPECTED_EOF take effect.
    static long ctrl(BIO* bio, int cmd, long, void*)
    {
        if (cmd == BIO_CTRL_EOF) return session(bio)->peerClosed_ ? 1 : 0;
        return cmd == BIO_CTRL_FLUSH ? 1 : 0;
    }

    static const BIO_METHOD* method()
    {
        static BIO_METHOD* const m = [] {
            BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "upload socket");
            BIO_meth_set_write(made, write);
            BIO_meth_set_read(made, read);
            BIO_meth_set_ctrl(made, ctrl);
            return made;
        }();
        return m;
    }
};

namespace {

// The reason of the oldest queued OpenSSL error, then the queue cleared.
std::string openSslReason()
{
    const unsigned long code = ERR_peek_error();
    ERR_clear_error();
    // OpenSSL gives no text for a system call's failure (a missing file):
    // its reason is the errno.
    if (code && ERR_SYSTEM_ERROR(code)) return std::generic_category().message(ERR_GET_REASON(code));
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : "unknown error";
}

bool isIpAddress(const std::string& host)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

TlsSession::TlsSession(int fd, const std::string& host, const TlsSettings& settings)
    : h_(std::make_unique<Handles>()), host_(host), fd_(fd)
{
    ERR_clear_error();
    h_->ctx = SSL_CTX_new(TLS_client_method());
    if (!h_->ctx) throw UploadError("TLS set-up failed: " + openSslReason());
    SSL_CTX_set_min_proto_version(h_->ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(h_->ctx, SSL_VERIFY_PEER, nullptr);
    // The system's store as a hashed folder, read per certificate as the
    // chain needs it: parsing the whole bundle file costs OpenSSL 3 about
    // 0.1 s and 4 MB on every connection.
    SSL_CTX_set_default_verify_dir(h_->ctx);
    if (!settings.caFile.empty() && SSL_CTX_load_verify_file(h_->ctx, settings.caFile.c_str()) != 1)
        throw UploadError("Cannot load the CA file \"" + settings.caFile + "\": " + openSslReason() + ".");
    // A host that closes without TLS's own goodbye ends the stream as a
    // plain connection's close does; a body announced longer still fails.
    SSL_CTX_set_options(h_->ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(h_->ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    h_->ssl = SSL_new(h_->ctx);
    BIO* bio = h_->ssl ? BIO_new(TlsSocketBio::method()) : nullptr;
    if (!bio) throw UploadError("TLS set-up failed: " + openSslReason());
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(h_->ssl, bio, bio);

    X509_VERIFY_PARAM* param = SSL_get0_param(h_->ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Addresses are checked against the certificate's IP entries and go
    // without SNI, which carries host names only.
    const bool named = isIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                         : SSL_set1_host(h_->ssl, host.c_str()) == 1 &&
                                               SSL_set_tlsext_host_name(h_->ssl, host.c_str()) == 1;
    if (!named) throw UploadError("TLS set-up failed for the host name \"" + host + "\".");
    SSL_set_connect_state(h_->ssl);
}

TlsSession::~TlsSession()
{
    // Announces the end without waiting for the host's answer.
    if (h_->ssl && SSL_is_init_finished(h_->ssl)) SSL_shutdown(h_->ssl);
    ERR_clear_error();
}

short TlsSession::handshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(h_->ssl);
    return result == 1 ? 0 : waitOrThrow(result, true);
}

IoStep TlsSession::send(const char* data, std::size_t size)
{
    ERR_clear_error();
    std::size_t written = 0;
    if (SSL_write_ex(h_->ssl, data, size, &written) == 1) return {written, 0};
    return {0, waitOrThrow(0, false)};
}

IoStep TlsSession::receive(char* buffer, std::size_t capacity)
{
    ERR_clear_error();
    std::size_t got = 0;
    if (SSL_read_ex(h_->ssl, buffer, capacity, &got) == 1) return {got, 0};
    if (SSL_get_error(h_->ssl, 0) == SSL_ERROR_ZERO_RETURN) return {0, 0};
    return {0, waitOrThrow(0, false)};
}

bool TlsSession::pending() const
{
    return SSL_pending(h_->ssl) > 0;
}

short TlsSession::waitOrThrow(int result, bool handshaking)
{
    switch (SSL_get_error(h_->ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return POLLIN;
        case SSL_ERROR_WANT_WRITE:
            return POLLOUT;
        case SSL_ERROR_ZERO_RETURN:
            if (handshaking) throw TlsHandshakeFailed("the host closed the connection");
            throw ConnectionClosedGracefully();
        case SSL_ERROR_SYSCALL:
            ERR_clear_error();
            if (lastErrno_ != 0) throwSocketError(lastErrno_);
            if (handshaking) throw TlsHandshakeFailed("the host closed the connection");
            throw ConnectionClosedGracefully();
        default:
            break;
    }
    const long verified = SSL_get_verify_result(h_->ssl);
    if (handshaking && (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH)) {
        ERR_clear_error();
        throw TlsCertificateError("The host's certificate is not for \"" + host_ + "\".");
    }
    if (handshaking && verified != X509_V_OK) {
        ERR_clear_error();
        throw TlsCertificateError(std::string("Certificate verify failed: ") + X509_verify_cert_error_string(verified));
    }
    const std::string reason = openSslReason();
    if (handshaking) throw TlsHandshakeFailed(reason);
    throw UploadError("TLS error: " + reason);
}
