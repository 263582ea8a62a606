/*
 * Makes throwaway certificates and runs a TLS front that relays decrypted bytes to a plain server
 * on another loopback port. TestCa creates its own root when constructed and signs host
 * certificates with it; TlsTestServer presents such a certificate to its clients. Its thread takes
 * one client at a time, does the handshake, connects to the backend and passes bytes both ways
 * until one side ends or the stop pipe is written.
 */
#include "tests/upload/TlsTestServer.h"

#include <csignal>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/upload/TestServer.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test TLS: ") + what);
}

// The shared pointer frees the key with its last owner, so copies of a TestCertificate can share
// it.
std::shared_ptr<EVP_PKEY> newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key, "no key");
    return {key, EVP_PKEY_free};
}

// The context names subject and issuer because some values are computed from them: "hash" is taken
// from the subject's public key, which must be set by then. X509_add_ext stores a copy, so the
// extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext, "bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `signer` (itself when null).
TestCertificate makeCertificate(const std::shared_ptr<EVP_PKEY>& key, const TestCertificate* signer, bool ca,
                                const std::string& altNames, long notBefore, long notAfter)
{
    // Counts through the whole process, so two certificates from one CA do not share a serial
    // number.
    static long serial = 1;
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Both times are seconds from now: -3600 is an hour ago and 86400 a day ahead. A negative
    // notAfter makes a certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(ca ? "Upload test CA" : "upload test host"), -1,
                               -1, 0);
    // A self-signed certificate is its own issuer, so its subject name has to be filled in before
    // it is copied as the issuer name below.
    X509* issuer = signer ? signer->cert.get() : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    addExtension(cert.get(), issuer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    addExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (ca) {
        addExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), issuer, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    check(X509_sign(cert.get(), signer ? signer->key.get() : key.get(), EVP_sha256()) > 0, "cannot sign");
    return {key, cert};
}

}  // namespace

TestCa::TestCa() : own_(makeCertificate(newKey(), nullptr, true, "", -3600, 86400)) {}

TestCertificate TestCa::issue(const std::string& altNames, long notBefore, long notAfter) const
{
    return makeCertificate(newKey(), &own_, false, altNames, notBefore, notAfter);
}

// Signed with its own key, so trusting a TestCa does not make a client accept it.
TestCertificate TestCa::selfSigned(const std::string& altNames)
{
    return makeCertificate(newKey(), nullptr, false, altNames, -3600, 86400);
}

void TestCa::writePem(const QString& path) const
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
    check(f, "cannot write the CA file");
    PEM_write_X509(f, own_.cert.get());
    std::fclose(f);
}

// OpenSSL looks a CA up in a folder by its subject hash as eight hex digits plus a number:
// 0x1a2b3c becomes "001a2b3c.0". Each TestCa has the same subject name, so a second one written to
// the same folder replaces the first.
void TestCa::writeHashed(const QString& folder) const
{
    writePem(folder + QStringLiteral("/%1.0").arg(X509_subject_name_hash(own_.cert.get()), 8, 16, QLatin1Char('0')));
}

TlsTestServer::TlsTestServer(std::uint16_t backendPort, const TestCertificate& certificate, int onlyVersion,
                             std::chrono::milliseconds handshakeDelay)
    : backendPort_(backendPort), handshakeDelay_(handshakeDelay)
{
    // A client that goes away mid-write must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    check(ctx_ && SSL_CTX_use_certificate(ctx_, certificate.cert.get()) == 1 &&
              SSL_CTX_use_PrivateKey(ctx_, certificate.key.get()) == 1,
          "server context");
    if (onlyVersion) {
        // Old versions need the lowest security level to be offered at all.
        SSL_CTX_set_security_level(ctx_, 0);
        SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
        // Equal lower and upper bounds leave one version, so a client that does not offer it fails
        // the handshake.
        SSL_CTX_set_min_proto_version(ctx_, onlyVersion);
        SSL_CTX_set_max_proto_version(ctx_, onlyVersion);
    }
    listener_ = loopbackListener(&port_);
    check(::pipe2(stopPipe_, O_CLOEXEC) == 0, "no pipe");
    thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer()
{
    [[maybe_unused]] const auto n = ::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    // Freed only after the join, as relay() makes its sessions from this context.
    SSL_CTX_free(ctx_);
}

QString TlsTestServer::host() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

QString TlsTestServer::url(const char* target) const
{
    return host() + QString::fromLatin1(target);
}

void TlsTestServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        relay(client);
        ::close(client);
    }
}

void TlsTestServer::relay(int client)
{
    // A client that stalls mid-record cannot hold the server for long.
    const timeval limit{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    pollfd stop{stopPipe_[0], POLLIN, 0};
    // The delay waits on the stop pipe, so stopping cuts it short and the client is closed without
    // a handshake.
    if (handshakeDelay_.count() > 0 && ::poll(&stop, 1, static_cast<int>(handshakeDelay_.count())) != 0) return;
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, client);
    // The backend is contacted only after a successful handshake, so a failed one never shows up
    // in its connection count.
    const int backend = SSL_accept(ssl) == 1 ? loopbackConnection(backendPort_) : -1;
    char buf[65536];
    while (backend >= 0) {
        pollfd fds[3] = {{client, POLLIN, 0}, {backend, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Bytes OpenSSL has already decrypted are invisible to poll. Waiting while some are
        // pending could block for good, so they are read first.
        if (SSL_pending(ssl) == 0 && (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))) break;
        if (SSL_pending(ssl) > 0 || fds[0].revents) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            sendAll(backend, std::string(buf, static_cast<std::size_t>(n)));
        } else if (fds[1].revents) {
            const ssize_t n = ::recv(backend, buf, sizeof buf, 0);
            // The backend's close ends the relay, which passes the end of the reply on to the
            // client.
            if (n <= 0 || SSL_write(ssl, buf, static_cast<int>(n)) <= 0) break;
        }
    }
    if (backend >= 0) {
        // With the close notice the client sees an orderly end of the TLS stream; without it the
        // connection just stops, as if cut off.
        if (closeNotify_) SSL_shutdown(ssl);
        ::close(backend);
    }
    SSL_free(ssl);
    // OpenSSL's error queue belongs to the thread, so errors left by this client would otherwise
    // be seen while serving the next.
    ERR_clear_error();
}
