// HttpClient::Send: a custom uploader's request over HTTP/1.1 with
// "Connection: close", its reply returned whole whatever the status.

#include <QtGlobal>
#include <algorithm>
#include <exception>

#include "upload/FileBody.h"
#include "upload/HostReply.h"
#include "upload/HttpClient.h"
#include "upload/HttpExchange.h"
#include "upload/HttpMessage.h"
#include "upload/TcpConnection.h"

namespace {

// A request whose header names one of these replaces the client's own.
bool names(const HttpRequest& request, std::string_view name)
{
    return std::any_of(request.headers.begin(), request.headers.end(), [&](const auto& header) {
        return header.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), header.first.begin(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
}

// A header line is the request's structure: nothing in a name or value may
// end it or start another.
void checkHeader(const std::string& name, const std::string& value)
{
    const auto bad = [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; };
    const bool badName = name.empty() || std::any_of(name.begin(), name.end(), [&](unsigned char c) {
                             return bad(c) || c == ':' || c == ' ' || c == '\t';
                         });
    if (badName || std::any_of(value.begin(), value.end(), bad))
        throw UploadError("The header \"" + asciiLine(name) + "\" cannot be sent: it holds a control character.");
}

bool followWithGet(int status)
{
    return status == 301 || status == 302 || status == 303;
}

bool sameOrigin(const HttpUrl& a, const HttpUrl& b)
{
    return a.scheme == b.scheme && a.port == b.port && a.host.compare(b.host, Qt::CaseInsensitive) == 0;
}

std::string originText(const HttpUrl& url)
{
    return asciiLine(
        (url.scheme + QStringLiteral("://") + url.host + QLatin1Char(':') + QString::number(url.port)).toStdString());
}

}  // namespace

HostReply HttpClient::send(const HttpRequest& request)
{
    for (const auto& [name, value] : request.headers) checkHeader(name, value);
    checkHeader("Content-Type", request.contentType);
    connection_.reset();
    try {
        const HttpUrl origin = parseUrl(request.url);
        HttpUrl url = origin;
        bool withBody = true;
        for (int redirects = 0;; ++redirects) {
            connectTo(url);
            // The file's headers carry its credentials: they go to the
            // origin the file names and nowhere else.
            // A host may refuse a request before its body has arrived and
            // close (an S3 service does, for a bad signature): the send then
            // fails, but the reply saying why is already there to read.
            std::exception_ptr sendFailure;
            try {
                sendCustom(url, request, withBody, sameOrigin(url, origin));
            } catch (const SocketError&) {
                sendFailure = std::current_exception();
            }
            ReplyHead head;
            try {
                head = readReplyHead(url);
            } catch (const UploadError&) {
                if (sendFailure) std::rethrow_exception(sendFailure);
                throw;
            }
            // Other interim heads (103 Early Hints) precede the real one.
            for (int interim = 0; head.status > 101 && head.status < 200; ++interim) {
                if (interim >= limits_.maxInterimReplies) throw TooManyInterimReplies();
                head = readReplyHead(url);
            }
            const std::string location = head.value("Location");
            const bool redirect =
                (followWithGet(head.status) || head.status == 307 || head.status == 308) && !location.empty();
            if (!redirect || redirects + 1 >= kRedirectMaximum) {
                HostReply reply;
                reply.status = head.status;
                for (const auto& [name, value] : head.headers)
                    reply.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
                reply.url = url.toString();
                BodySink sink{&reply.body, limits_.maxBodyBytes};
                if (head.status != 204 && head.status != 304) readBody(head, sink, kNoLimit);
                connection_.reset();
                if (redirect) throw UploadError("Too many redirects.");
                return reply;
            }
            connection_.reset();  // "Connection: close": each request has its own
            const auto next = HttpUrl::resolve(url, QString::fromLatin1(location));
            if (!next) throw UnknownProtocol();
            checkScheme(*next);
            // The capture would go on in the clear.
            if (url.secure() && !next->secure()) throw RedirectToHttpRefused();
            // Resending the body would hand the file's arguments to a site
            // the file never named.
            if (!followWithGet(head.status) && withBody && !sameOrigin(*next, origin))
                throw RedirectToOtherSiteRefused(head.status, originText(*next));
            if (followWithGet(head.status)) withBody = false;
            url = *next;
        }
    } catch (...) {
        connection_.reset();
        throw;
    }
}

void HttpClient::sendCustom(const HttpUrl& url, const HttpRequest& request, bool withBody, bool withHeaders)
{
    std::unique_ptr<MultipartForm::Reader> body;
    if (withBody) {
        if (request.form)
            body = request.form->openBody();
        else if (request.file)
            body = request.file->openBody();
        else
            body = std::make_unique<MultipartForm::Reader>(request.bytes);
    }

    std::string head =
        (withBody ? request.method : std::string("GET")) + ' ' + toAsciiBytes(url.target) + " HTTP/1.1\r\n";
    head += foldedHeaderLine("Host", toAsciiBytes(url.hostHeader()));
    if (withHeaders)
        for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    const auto own = [&](std::string_view name) { return !withHeaders || !names(request, name); };
    if (own("Accept")) head += foldedHeaderLine("Accept", "*/*");
    if (own("Accept-Encoding")) head += foldedHeaderLine("Accept-Encoding", "identity");
    if (own("User-Agent")) head += foldedHeaderLine("User-Agent", "Tarnwick/" TARNWICK_VERSION);
    if (body) {
        if (!request.contentType.empty()) head += foldedHeaderLine("Content-Type", request.contentType);
        head += foldedHeaderLine("Content-Length", std::to_string(body->size()));
    }
    head += foldedHeaderLine("Connection", "close");
    head += cookieHeader(url);
    head += "\r\n";
    connection_->sendAll(head.data(), head.size(), body != nullptr);
    if (body)
        sendBody(*body);
    else
        connection_->flush();
}
