#pragma once
// The upload's HTTP client: posts a multipart form over HTTP/1.0 and returns
// the reply page as text. One post at a time; it blocks its thread, so it is
// meant to live on a worker thread. cancel() may be called from any thread
// and makes a post in progress end promptly with UploadCancelled.

#include "upload/CancelToken.h"
#include "upload/MultipartForm.h"

#include <QString>

#include <chrono>
#include <memory>

class QNetworkCookieJar;
class TcpConnection;
struct HttpUrl;
struct ReplyHead;

class HttpClient {
public:
    static constexpr int kRedirectMaximum = 15;
    static constexpr std::size_t kMaxLineLength = 16384;
    static constexpr auto kDefaultConnectTimeout = std::chrono::seconds(120);

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the form to the URL, following redirects, and returns the final
    // reply's body as text. Throws an UploadError with the user's message on
    // failure, UploadCancelled after cancel(). The form stays the caller's.
    QString PostForm(const QString& url, MultipartForm& form);

    void cancel();       // any thread
    void clearCancel();  // before the next post, while none is running

    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

private:
    void connectTo(const HttpUrl& url);
    void sendRequest(const HttpUrl& url, MultipartForm& form);
    ReplyHead readReplyHead(const HttpUrl& url);
    // Reads a body by the head's framing. With a `firstByteWait`, gives up
    // when nothing arrives within it. Returns false when the body was not
    // read to its end (the connection cannot be used again).
    bool readBody(const ReplyHead& head, QByteArray* into, std::chrono::milliseconds firstByteWait);
    bool discardBody(const ReplyHead& head, std::chrono::milliseconds firstByteWait);
    void readChunked(QByteArray* into);
    void keepConnectionIf(bool reusable, const ReplyHead& head);

    CancelToken cancel_;
    std::unique_ptr<TcpConnection> connection_;
    std::unique_ptr<QNetworkCookieJar> cookies_;
    std::chrono::milliseconds connectTimeout_ = kDefaultConnectTimeout;
};
