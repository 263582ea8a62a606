/*
 * Runs a form post as a loop of connect, send and read head until a reply is final: a redirect
 * swaps the URL and goes round again, a 2xx body is decoded and returned, and another status
 * becomes an exception. The steps share connection_, so connectTo() must come before anything is
 * sent or read, and a reply's body must be read to its end before the same connection can carry
 * another request. Cookies from the reply heads collect in cookies_, from which cookieHeader()
 * fills later requests.
 */
#include "upload/HttpClient.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>
#include <algorithm>
#include <charconv>

#include "upload/HttpExchange.h"
#include "upload/HttpMessage.h"
#include "upload/HttpUrl.h"
#include "upload/TcpConnection.h"
#include "upload/UploadErrors.h"

namespace {

// How long an ignored reply body may take to begin.
constexpr milliseconds kRedirectBodyWait{5000};
constexpr milliseconds kInformationalBodyWait{100};

// A Location header turns any status into a redirect, so a 201 that carries one is followed as
// well. A 304 counts only if it has a Location.
bool isRedirect(const ReplyHead& head)
{
    return (head.status >= 300 && head.status <= 399 && head.status != 304) || !head.value("Location").empty();
}

bool hasControlByte(const QByteArray& bytes)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for a control character.
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

void checkScheme(const HttpUrl& url)
{
    if (url.scheme == QLatin1String("http") || url.secure()) return;
    if (!url.portGiven) throw UnknownProtocol();
}

// Text that cannot be parsed and a scheme that is not spoken end in the same exception, so callers
// get a usable URL or none.
HttpUrl parseUrl(const QString& text)
{
    const auto url = HttpUrl::parse(text);
    if (!url) throw UnknownProtocol();
    checkScheme(*url);
    return *url;
}

// Built from the parsed parts with the port spelled out. A scheme other than https becomes http,
// matching how the connection is really made.
QUrl cookieUrl(const HttpUrl& url)
{
    return QUrl((url.secure() ? QStringLiteral("https://") : QStringLiteral("http://")) + url.host + QLatin1Char(':') +
                QString::number(url.port) + url.target);
}

// The jar lives as long as the client, so cookies from one post are offered again in the next.
HttpClient::HttpClient() : cookies_(std::make_unique<QNetworkCookieJar>()) {}

// Defined here, where TcpConnection and QNetworkCookieJar are complete types; the header only
// declares them, and unique_ptr needs the full type to delete.
HttpClient::~HttpClient() = default;

void HttpClient::cancel()
{
    cancel_.cancel();
}

// postForm() does not reset the token itself, so this has to be called after a cancel before
// posting again.
void HttpClient::clearCancel()
{
    cancel_.reset();
}

QString HttpClient::postForm(const QString& urlText, MultipartForm& form)
{
    // A connection kept from an earlier post is never reused across posts.
    connection_.reset();
    try {
        HttpUrl url = parseUrl(urlText);
        for (int redirects = 0;;) {
            connectTo(url);
            sendRequest(url, form);
            const ReplyHead head = readReplyHead(url);

            if (isRedirect(head)) {
                // With a maximum of 15, fourteen redirects are followed; the fifteenth gives an
                // empty string, not an exception.
                if (++redirects >= kRedirectMaximum) {
                    connection_.reset();
                    return {};
                }
                // The old body is read off first, because leftover bytes would be taken for the
                // head of the next reply if the connection were reused.
                const bool complete = discardBody(head, kRedirectBodyWait);
                const auto next = HttpUrl::resolve(url, QString::fromLatin1(head.value("Location")));
                if (!next) throw UnknownProtocol();
                checkScheme(*next);
                // The capture would go on in the clear.
                if (url.secure() && !next->secure()) throw RedirectToHttpRefused();
                keepConnectionIf(
                    complete && next->host == url.host && next->port == url.port && next->secure() == url.secure(),
                    head);
                // Later relative Locations resolve against this new URL. The form is posted again
                // in full, as sendRequest() opens a new reader each time.
                url = *next;
                continue;
            }

            if (head.status >= 200 && head.status <= 299) {
                // One buffer for the bytes, one decode into text: the
                // reply never exists in more than these two forms.
                QByteArray body;
                BodySink sink{&body, limits_.maxBodyBytes};
                // A 204 has no body, so reading is skipped; without a length it would otherwise
                // wait for the host to close.
                const bool complete = head.status == 204 || readBody(head, sink, kNoLimit);
                keepConnectionIf(complete, head);
                return decodeReplyText(body, head.value("Content-Type"));
            }

            // These replies carry no body, so only a brief wait is allowed for a host that sends
            // one anyway. A 100 does not get this far, since readReplyHead() consumes it.
            const bool informational = (head.status >= 100 && head.status <= 199) || head.status == 304;
            discardBody(head, informational ? kInformationalBodyWait : kNoLimit);
            connection_.reset();
            throw HttpStatusError(head.status, head.statusLine);
        }
    } catch (...) {
        connection_.reset();
        throw;
    }
}

// Reuses the open connection only if host, port and TLS use all match and the peer has not closed
// it; otherwise a new one replaces it. A connector, when set, gets just the address and the TLS
// flag, not the timeouts, token or speed limit.
void HttpClient::connectTo(const HttpUrl& url)
{
    const std::string host = url.host.toStdString();
    if (connection_ && connection_->peerOpen() && connection_->host() == host && connection_->port() == url.port &&
        connection_->secure() == url.secure())
        return;
    connection_.reset();
    if (connector_) {
        connection_ = connector_(host, url.port, url.secure());
        return;
    }
    connection_ = std::make_unique<TcpConnection>(host, url.port, connectTimeout_, readTimeout_, cancel_,
                                                  url.secure() ? &tls_ : nullptr, speed_);
}

// The announced length comes from the same reader that then supplies the bytes. Keep-alive is
// asked for explicitly because an HTTP/1.0 connection closes after the reply by default.
void HttpClient::sendRequest(const HttpUrl& url, MultipartForm& form)
{
    const auto body = form.openBody();

    std::string head = "POST " + toAsciiBytes(url.target) + " HTTP/1.0\r\n";
    head += foldedHeaderLine("Connection", "keep-alive");
    head += foldedHeaderLine("Content-Type", form.contentType());
    head += foldedHeaderLine("Content-Length", std::to_string(body->size()));
    head += foldedHeaderLine("Host", toAsciiBytes(url.hostHeader()));
    head += foldedHeaderLine("Accept", "text/html, */*");
    head += foldedHeaderLine("Accept-Encoding", "identity");
    head += foldedHeaderLine("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    head += cookieHeader(url);
    head += "\r\n";
    connection_->sendAll(head.data(), head.size(), true);
    sendBody(*body);
}

std::string HttpClient::cookieHeader(const HttpUrl& url) const
{
    std::string cookieLine;
    // Only cookies free of control characters are stored (storeCookies), so
    // nothing a host sent can break this header's line.
    for (const QNetworkCookie& cookie : cookies_->cookiesForUrl(cookieUrl(url))) {
        if (!cookieLine.empty()) cookieLine += "; ";
        cookieLine += (cookie.name() + '=' + cookie.value()).toStdString();
    }
    return cookieLine.empty() ? std::string() : foldedHeaderLine("Cookie", cookieLine);
}

// Reads block by block, so memory use does not grow with the body's size; a read of 0 bytes marks
// the end.
void HttpClient::sendBody(MultipartForm::Reader& body)
{
    char block[MultipartForm::Reader::kFileBlock];
    while (const std::size_t n = body.read(block, sizeof block)) connection_->sendAll(block, n, true);
    connection_->flush();
}

// With the default limit of 16, sixteen "100 Continue" heads are skipped and a seventeenth throws.
ReplyHead HttpClient::readReplyHead(const HttpUrl& url)
{
    for (int interim = 0;; ++interim) {
        ReplyHead head = readOneHead();
        storeCookies(head, url);
        if (head.status != 100) return head;
        if (interim >= limits_.maxInterimReplies) throw TooManyInterimReplies();
    }
}

ReplyHead HttpClient::readOneHead()
{
    ReplyHead head;
    head.statusLine = asciiLine(connection_->readLine(kMaxLineLength));
    head.status = statusCodeOf(head.statusLine);
    // The 2 stands for the CR LF that readLine() has removed, here and for each header line below.
    std::size_t headBytes = head.statusLine.size() + 2;
    for (std::size_t lines = 0;; ++lines) {
        const std::string line = asciiLine(connection_->readLine(kMaxLineLength));
        // Tested before the limits, so a head with exactly maxHeaderLines lines is still accepted
        // when its empty line arrives.
        if (line.empty()) return head;
        headBytes += line.size() + 2;
        if (lines >= limits_.maxHeaderLines || headBytes > limits_.maxHeadBytes) throw ReplyHeaderTooLarge();
        head.addHeaderLine(line);
    }
}

void HttpClient::storeCookies(const ReplyHead& head, const HttpUrl& url)
{
    // The jar judges a cookie's domain and path against the URL that sent it, so each redirect hop
    // passes its own.
    const QUrl jarUrl = cookieUrl(url);
    for (const char* name : {"Set-Cookie", "Set-Cookie2"})
        for (const std::string& value : head.values(name)) {
            QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(QByteArray::fromStdString(value));
            // A control character (a bare CR above all) would travel back
            // in the Cookie header; such a cookie is dropped whole.
            cookies.removeIf(
                [](const QNetworkCookie& c) { return hasControlByte(c.name()) || hasControlByte(c.value()); });
            cookies_->setCookiesFromUrl(cookies, jarUrl);
        }
}

// Chunked framing wins over Content-Length; with neither, the body runs until the host closes. An
// announced size is checked against the limit before any waiting or reserving, so a huge number
// cannot cause a huge allocation.
bool HttpClient::readBody(const ReplyHead& head, BodySink& sink, milliseconds firstByteWait)
{
    const long long length = head.contentLength();
    if (!head.isChunked() && length == 0) return true;
    if (length > 0) sink.expect(static_cast<unsigned long long>(length));
    if (firstByteWait.count() >= 0 && !connection_->waitReadable(firstByteWait)) return false;
    if (head.isChunked()) {
        readChunked(sink);
        return true;
    }
    if (length > 0 && sink.into) sink.into->reserve(static_cast<qsizetype>(length));
    char block[65536];
    long long left = length;  // < 0: until the server closes
    while (left != 0) {
        // For a length of 100000 this asks for up to 65536 bytes, and after a full block for up to
        // 34464, so it does not read past the body.
        const std::size_t want = left < 0 ? sizeof block : std::min<std::size_t>(sizeof block, left);
        const std::size_t got = connection_->readSome(block, want);
        if (got == 0) {
            // Cut short of its announced length, the page may lack what
            // the caller looks for: a failure, not a page.
            if (left > 0) throw ConnectionClosedGracefully();
            return true;
        }
        sink.add(block, got);
        // A negative value must stay negative, as it stands for an unknown length.
        if (left > 0) left -= static_cast<long long>(got);
    }
    return true;
}

bool HttpClient::discardBody(const ReplyHead& head, milliseconds firstByteWait)
{
    BodySink dropped{nullptr, limits_.maxBodyBytes};
    try {
        return readBody(head, dropped, firstByteWait);
    } catch (const UploadError&) {
        // The reply's status decides what happens; a broken body that is
        // thrown away anyway only means the connection is not reused.
        return false;
    }
}

// Each round reads a size line, that many bytes and the line end after them. "1A;x=y" loses its
// extension and gives 26, while "0x10", an empty line or an overflowing number is refused.
void HttpClient::readChunked(BodySink& sink)
{
    char block[65536];
    for (;;) {
        std::string sizeLine = connection_->readLine(kMaxLineLength);
        sizeLine = sizeLine.substr(0, sizeLine.find(';'));
        while (!sizeLine.empty() && (sizeLine.back() == ' ' || sizeLine.back() == '\t')) sizeLine.pop_back();
        unsigned long long size = 0;
        const char* const end = sizeLine.data() + sizeLine.size();
        const auto [stop, ec] = std::from_chars(sizeLine.data(), end, size, 16);
        if (sizeLine.empty() || ec != std::errc() || stop != end)
            throw UploadError("Invalid chunk size \"" + asciiLine(sizeLine) + "\".");
        if (size == 0) break;
        sink.expect(size);
        while (size > 0) {
            // Capped at what is left of the chunk, so the next size line stays unread for
            // readLine().
            const std::size_t got = connection_->readSome(block, std::min<unsigned long long>(sizeof block, size));
            if (got == 0) throw ConnectionClosedGracefully();
            sink.add(block, got);
            size -= got;
        }
        connection_->readLine(kMaxLineLength);  // the CR LF after the data
    }
    // Trailer lines up to the empty line, bounded like a head's.
    for (std::size_t lines = 0; !connection_->readLine(kMaxLineLength).empty(); ++lines)
        if (lines >= limits_.maxHeaderLines) throw ReplyHeaderTooLarge();
}

// All conditions must hold, or the connection is dropped and connectTo() makes a new one.
// peerOpen() also rules out a body that ended by the host closing.
void HttpClient::keepConnectionIf(bool reusable, const ReplyHead& head)
{
    if (!(reusable && connection_ && connection_->peerOpen() && head.asksKeepAlive())) connection_.reset();
}
