#pragma once
// The upload's HTTP client: posts a multipart form over HTTP/1.0, or the
// same bytes inside TLS for https URLs, and returns the reply page as text.
// For custom uploaders it also sends a request of their own shape (Send)
// over HTTP/1.1 and returns the whole reply, whatever its status.
// It follows redirects, but never from https to plain http. One post at a time; it blocks its thread, so it is
// meant to live on a worker thread. cancel() may be called from any thread
// and makes a post in progress end promptly with UploadCancelled, whatever
// the host sends. What a host may send is bounded (HttpLimits) and so is
// how long it may stay silent (the read timeout) and how slowly it may take
// or send data (the speed limit), so a broken or hostile host costs a
// bounded amount of memory and time and ends in an error.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "upload/CancelToken.h"
#include "upload/MultipartForm.h"
#include "upload/SpeedMeter.h"
#include "upload/TlsSession.h"

class QNetworkCookieJar;
class FileBody;
struct HostReply;
class TcpConnection;
struct HttpUrl;
struct ReplyHead;
struct BodySink;

// Image hosts answer with a page of a few KB; these leave plenty of room.
struct HttpLimits {
    std::size_t maxBodyBytes = 16 * 1024 * 1024;  // kept or dropped, per reply
    std::size_t maxHeaderLines = 100;             // per reply head
    std::size_t maxHeadBytes = 64 * 1024;         // status and header lines of one head
    int maxInterimReplies = 16;                   // "100 Continue" heads per request
};

// A custom uploader's request. The client adds Host, Content-Length,
// "Connection: close" and, unless `headers` name them, Accept,
// Accept-Encoding and User-Agent.
struct HttpRequest {
    std::string method = "POST";
    QString url;
    std::vector<std::pair<std::string, std::string>> headers{};  // UTF-8, in order
    std::string contentType{};                                   // empty: none, or the form's
    // The body: a form, else a whole file, else `bytes` (possibly none).
    const MultipartForm* form = nullptr;
    const FileBody* file = nullptr;
    std::string bytes{};
};

class HttpClient {
public:
    static constexpr int kRedirectMaximum = 15;
    static constexpr std::size_t kMaxLineLength = 16384;
    static constexpr auto kDefaultConnectTimeout = std::chrono::seconds(120);
    static constexpr auto kDefaultReadTimeout = std::chrono::seconds(60);

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the form to the URL, following redirects, and returns the final
    // reply's body as text. Throws an UploadError with the user's message on
    // failure, UploadCancelled after cancel(). The form stays the caller's.
    QString postForm(const QString& url, MultipartForm& form);

    // Sends the request and returns the final reply with its body, for any
    // status. 301, 302 and 303 are followed with a GET without a body, 307
    // and 308 with the same request; never from https to plain http. On
    // another origin (scheme, host or port) the request's headers stay
    // behind and a 307 or 308 that would resend the body is refused.
    // Throws an UploadError for a failed exchange, UploadCancelled after
    // cancel().
    HostReply send(const HttpRequest& request);

    void cancel();       // any thread
    void clearCancel();  // before the next post, while none is running

    // The limit for the TCP connect and the TLS handshake together;
    // negative: no limit. Between posts only.
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    // What https connections trust besides the system's store. Between posts only.
    void setTlsSettings(const TlsSettings& settings) { tls_ = settings; }
    // How long the host may send nothing (or take nothing) before the post
    // fails with "Read timed out." ("Write timed out."); zero: no limit.
    // Between posts only.
    void setReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }
    // The slowest a request may go out or a reply come in once it has begun
    // ("Transfer too slow: ..."); the default is no limit. Between posts only.
    void setSpeedLimit(SpeedLimit limit) { speed_ = limit; }
    SpeedLimit speedLimit() const { return speed_; }
    void setLimits(const HttpLimits& limits) { limits_ = limits; }
    // Makes each connection (host, port, TLS or not) instead of connecting
    // over TCP: for running the client over other sockets. Between posts only.
    using Connector = std::function<std::unique_ptr<TcpConnection>(const std::string&, std::uint16_t, bool)>;
    void setConnector(Connector connector) { connector_ = std::move(connector); }

private:
    void connectTo(const HttpUrl& url);
    void sendRequest(const HttpUrl& url, MultipartForm& form);
    // `withHeaders`: the request's own headers go along (same origin only).
    void sendCustom(const HttpUrl& url, const HttpRequest& request, bool withBody, bool withHeaders);
    std::string cookieHeader(const HttpUrl& url) const;
    void sendBody(MultipartForm::Reader& body);
    // The final head of the reply, after any "100 Continue" ones; stores
    // the cookies of each.
    ReplyHead readReplyHead(const HttpUrl& url);
    ReplyHead readOneHead();
    void storeCookies(const ReplyHead& head, const HttpUrl& url);
    // Reads a body by the head's framing into `sink`. With a non-negative
    // `firstByteWait`, gives up when nothing arrives within it. Returns
    // false when the body was not read to its end (the connection cannot be
    // used again); a body cut short of its announced size throws.
    bool readBody(const ReplyHead& head, BodySink& sink, std::chrono::milliseconds firstByteWait);
    bool discardBody(const ReplyHead& head, std::chrono::milliseconds firstByteWait);
    void readChunked(BodySink& sink);
    void keepConnectionIf(bool reusable, const ReplyHead& head);

    CancelToken cancel_;
    std::unique_ptr<TcpConnection> connection_;
    std::unique_ptr<QNetworkCookieJar> cookies_;
    std::chrono::milliseconds connectTimeout_ = kDefaultConnectTimeout;
    std::chrono::milliseconds readTimeout_ = kDefaultReadTimeout;
    HttpLimits limits_;
    SpeedLimit speed_;
    Connector connector_;
    TlsSettings tls_;
};
