#pragma once
// TLS for the upload tests, made fresh by each run: a certificate authority
// and the certificates it signs (good, expired, for another name, or
// self-signed), and a TLS front on 127.0.0.1 that decrypts each connection
// and relays it to a TestServer, so the scripted replies and the recorded
// request bytes work over TLS as they do over plain HTTP.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct ssl_ctx_st;
struct x509_st;
struct evp_pkey_st;

// A key and its certificate.
struct TestCertificate {
    std::shared_ptr<evp_pkey_st> key;
    std::shared_ptr<x509_st> cert;
};

class TestCa {
public:
    TestCa();
    // Signed by this CA for `altNames` ("IP:127.0.0.1", "DNS:name", ...),
    // valid from `notBefore` to `notAfter` seconds from now.
    TestCertificate issue(const std::string& altNames, long notBefore = -3600, long notAfter = 86400) const;
    // Signed by its own key.
    static TestCertificate selfSigned(const std::string& altNames);
    // The CA's certificate as a PEM file, for cafile=.
    void writePem(const QString& path) const;
    // The same into `folder` under its subject hash, as a system store
    // folder such as /etc/ssl/certs holds it.
    void writeHashed(const QString& folder) const;

private:
    TestCertificate own_;
};

class TlsTestServer {
public:
    // `onlyVersion` (TLS1_VERSION, ...) limits the server to that protocol
    // version; 0 offers what OpenSSL offers by default. Each handshake
    // waits `handshakeDelay` before the server answers.
    TlsTestServer(std::uint16_t backendPort, const TestCertificate& certificate, int onlyVersion = 0,
                  std::chrono::milliseconds handshakeDelay = {});
    ~TlsTestServer();

    std::uint16_t port() const { return port_; }
    // Off: connections end with a bare TCP close, without TLS's close_notify,
    // as some servers and proxies end them.
    void setCloseNotify(bool on) { closeNotify_ = on; }
    QString host() const;  // "https://127.0.0.1:<port>"
    QString url(const char* target = "/") const;

private:
    void serve();
    void relay(int client);

    std::uint16_t backendPort_;
    std::chrono::milliseconds handshakeDelay_;
    std::atomic<bool> closeNotify_{true};
    ssl_ctx_st* ctx_ = nullptr;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};
