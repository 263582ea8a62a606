#include "upload/HttpClient.h"

#include "upload/HttpMessage.h"
#include "upload/HttpUrl.h"
#include "upload/TcpConnection.h"
#include "upload/UploadErrors.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <charconv>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoLimit{-1};
// How long an ignored reply body may take to begin.
constexpr milliseconds kRedirectBodyWait{5000};
constexpr milliseconds kInformationalBodyWait{100};

// Only plain HTTP is spoken. Another scheme that names a port is tried as
// HTTP on that port, as the original client did.
void CheckScheme(const HttpUrl& url)
{
    if (url.scheme == QLatin1String("http"))
        return;
    if (url.scheme == QLatin1String("https"))
        throw EIdIOHandlerPropInvalid();
    if (!url.portGiven)
        throw EIdUnknownProtocol();
}

HttpUrl ParseUrl(const QString& text)
{
    const auto url = HttpUrl::parse(text);
    if (!url)
        throw EIdUnknownProtocol();
    CheckScheme(*url);
    return *url;
}

QUrl CookieUrl(const HttpUrl& url)
{
    return QUrl(QStringLiteral("http://") + url.host + QLatin1Char(':') + QString::number(url.port) +
                url.target);
}

bool IsRedirect(const ReplyHead& head)
{
    return (head.status >= 300 && head.status <= 399 && head.status != 304) ||
           !head.value("Location").empty();
}

} // namespace

HttpClient::HttpClient() : cookies_(std::make_unique<QNetworkCookieJar>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::cancel()
{
    cancel_.cancel();
}

void HttpClient::clearCancel()
{
    cancel_.reset();
}

QString HttpClient::PostForm(const QString& urlText, MultipartForm& form)
{
    // A connection kept from an earlier post is never reused across posts.
    connection_.reset();
    try {
        HttpUrl url = ParseUrl(urlText);
        for (int redirects = 0;;) {
            connectTo(url);
            sendRequest(url, form);
            const ReplyHead head = readReplyHead(url);

            if (IsRedirect(head)) {
                if (++redirects >= kRedirectMaximum) {
                    connection_.reset();
                    return {};
                }
                const bool complete = discardBody(head, kRedirectBodyWait);
                const auto next = HttpUrl::resolve(url, QString::fromLatin1(head.value("Location")));
                if (!next)
                    throw EIdUnknownProtocol();
                CheckScheme(*next);
                keepConnectionIf(complete && next->host == url.host && next->port == url.port,
                                 head);
                url = *next;
                continue;
            }

            if (head.status >= 200 && head.status <= 299) {
                QByteArray body;
                const bool complete = head.status == 204 || readBody(head, &body, kNoLimit);
                keepConnectionIf(complete, head);
                return DecodeReplyText(body, head.value("Content-Type"));
            }

            const bool informational = (head.status >= 100 && head.status <= 199) || head.status == 304;
            discardBody(head, informational ? kInformationalBodyWait : kNoLimit);
            connection_.reset();
            throw EIdHTTPProtocolException(head.status, head.statusLine);
        }
    } catch (...) {
        connection_.reset();
        throw;
    }
}

void HttpClient::connectTo(const HttpUrl& url)
{
    const std::string host = url.host.toStdString();
    if (connection_ && connection_->peerOpen() && connection_->host() == host &&
        connection_->port() == url.port)
        return;
    connection_.reset();
    connection_ = std::make_unique<TcpConnection>(host, url.port, connectTimeout_, cancel_);
}

void HttpClient::sendRequest(const HttpUrl& url, MultipartForm& form)
{
    const auto body = form.openBody();

    std::string head = "POST " + ToAsciiBytes(url.target) + " HTTP/1.0\r\n";
    head += FoldedHeaderLine("Connection", "keep-alive");
    head += FoldedHeaderLine("Content-Type", form.contentType());
    head += FoldedHeaderLine("Content-Length", std::to_string(body->size()));
    head += FoldedHeaderLine("Host", ToAsciiBytes(url.hostHeader()));
    head += FoldedHeaderLine("Accept", "text/html, */*");
    head += FoldedHeaderLine("Accept-Encoding", "identity");
    head += FoldedHeaderLine("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    std::string cookieLine;
    for (const QNetworkCookie& cookie : cookies_->cookiesForUrl(CookieUrl(url))) {
        if (!cookieLine.empty())
            cookieLine += "; ";
        cookieLine += (cookie.name() + '=' + cookie.value()).toStdString();
    }
    if (!cookieLine.empty())
        head += FoldedHeaderLine("Cookie", cookieLine);
    head += "\r\n";
    connection_->sendAll(head.data(), head.size(), true);

    char block[MultipartForm::Reader::kFileBlock];
    while (const std::size_t n = body->read(block, sizeof block))
        connection_->sendAll(block, n, true);
    connection_->flush();
}

ReplyHead HttpClient::readReplyHead(const HttpUrl& url)
{
    ReplyHead head;
    do {
        head = ReplyHead{};
        head.statusLine = AsciiLine(connection_->readLine(kMaxLineLength));
        head.status = StatusCodeOf(head.statusLine);
        for (;;) {
            const std::string line = AsciiLine(connection_->readLine(kMaxLineLength));
            if (line.empty())
                break;
            head.addHeaderLine(line);
        }
        const QUrl cookieUrl = CookieUrl(url);
        for (const char* name : {"Set-Cookie", "Set-Cookie2"})
            for (const std::string& value : head.values(name))
                cookies_->setCookiesFromUrl(QNetworkCookie::parseCookies(QByteArray::fromStdString(value)),
                                            cookieUrl);
    } while (head.status == 100);
    return head;
}

bool HttpClient::readBody(const ReplyHead& head, QByteArray* into, milliseconds firstByteWait)
{
    const long long length = head.contentLength();
    if (!head.isChunked() && length == 0)
        return true;
    if (firstByteWait.count() >= 0 && !connection_->waitReadable(firstByteWait))
        return false;
    if (head.isChunked()) {
        readChunked(into);
        return true;
    }
    char block[65536];
    long long left = length;  // < 0: until the server closes
    while (left != 0) {
        const std::size_t want = left < 0 ? sizeof block : std::min<std::size_t>(sizeof block, left);
        const std::size_t got = connection_->readSome(block, want);
        if (got == 0)
            return left < 0;  // a short Content-Length body keeps what arrived
        into->append(block, static_cast<qsizetype>(got));
        if (left > 0)
            left -= static_cast<long long>(got);
    }
    return true;
}

bool HttpClient::discardBody(const ReplyHead& head, milliseconds firstByteWait)
{
    QByteArray dropped;
    try {
        return readBody(head, &dropped, firstByteWait);
    } catch (const UploadError&) {
        // The reply's status decides what happens; a broken body that is
        // thrown away anyway only means the connection is not reused.
        return false;
    }
}

void HttpClient::readChunked(QByteArray* into)
{
    char block[65536];
    for (;;) {
        std::string sizeLine = connection_->readLine(kMaxLineLength);
        sizeLine = sizeLine.substr(0, sizeLine.find(';'));
        while (!sizeLine.empty() && (sizeLine.back() == ' ' || sizeLine.back() == '\t'))
            sizeLine.pop_back();
        unsigned long long size = 0;
        const char* const end = sizeLine.data() + sizeLine.size();
        const auto [stop, ec] = std::from_chars(sizeLine.data(), end, size, 16);
        if (sizeLine.empty() || ec != std::errc() || stop != end)
            throw UploadError("Invalid chunk size \"" + AsciiLine(sizeLine) + "\".");
        if (size == 0)
            break;
        while (size > 0) {
            const std::size_t got =
                connection_->readSome(block, std::min<unsigned long long>(sizeof block, size));
            if (got == 0)
                throw EIdConnClosedGracefully();
            into->append(block, static_cast<qsizetype>(got));
            size -= got;
        }
        connection_->readLine(kMaxLineLength);  // the CR LF after the data
    }
    // Trailer lines up to the empty line.
    while (!connection_->readLine(kMaxLineLength).empty()) {
    }
}

void HttpClient::keepConnectionIf(bool reusable, const ReplyHead& head)
{
    if (!(reusable && connection_ && connection_->peerOpen() && head.asksKeepAlive()))
        connection_.reset();
}
