// libFuzzer target for everything the upload client reads from a host, run
// through the client's own code: both host clients post a small form over
// socket pairs whose far ends hold the fuzzed reply bytes. A connection's
// stream may hold several replies (a kept connection reads on); a redirect
// to a new connection takes the next piece of the input (pieces are split at
// "\n#next#\n"). The first byte picks the host form. A custom uploader's
// request (HTTP/1.1, a PUT of the file, any status returned) reads the same
// replies.
//
// What must hold: the post ends with a link or an upload error (nothing
// else escapes), the page kept is within the body limit, and every request
// the client sent, including those built from a Location and carrying the
// host's cookies back, has a clean request line (no space, control
// character or line break inside the target) and well-formed header lines.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "upload/FileBody.h"
#include "upload/HostClients.h"
#include "upload/HostReply.h"
#include "upload/TcpConnection.h"
#include "upload/UploadErrors.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

constexpr std::size_t kBodyLimit = 4096;
const std::string kSplit = "\n#next#\n";

bool CleanText(const std::string& s)
{
    for (const unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// One request as the far end received it: the request line and the header
// lines up to the empty line.
void CheckRequests(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t lineEnd = bytes.find("\r\n", at);
        Check(lineEnd != std::string::npos);
        const std::string line = bytes.substr(at, lineEnd - at);
        const std::size_t space = line.find(' ');
        Check(space != std::string::npos && line.size() > space + 10);
        const std::string method = line.substr(0, space);
        Check(method == "POST" || method == "PUT" || method == "GET");
        Check(line.compare(line.size() - 9, 9, " HTTP/1.0") == 0 || line.compare(line.size() - 9, 9, " HTTP/1.1") == 0);
        const std::string target = line.substr(space + 1, line.size() - space - 10);
        Check(!target.empty() && target[0] == '/');
        for (const unsigned char c : target) Check(c > 0x20 && c < 0x7f);
        at = lineEnd + 2;
        long long length = -1;
        for (;;) {
            const std::size_t end = bytes.find("\r\n", at);
            Check(end != std::string::npos);
            const std::string header = bytes.substr(at, end - at);
            at = end + 2;
            if (header.empty()) break;
            Check(CleanText(header));
            if (header[0] == ' ') continue;  // a folded line goes on
            const std::size_t colon = header.find(": ");
            Check(colon != std::string::npos && colon > 0);
            if (header.compare(0, 16, "Content-Length: ") == 0) length = std::stoll(header.substr(16));
        }
        if (method == "GET" && length < 0) length = 0;  // a redirect followed without the body
        Check(length >= 0 && at + std::size_t(length) <= bytes.size());
        at += std::size_t(length);
    }
}

std::string ReadAll(int fd)
{
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.path() + "/shot.jpg";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("\xff\xd8\xff\xd9", 4);
        return path;
    }();
    if (size == 0) return 0;
    const bool server1 = data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> replies;
    for (std::size_t at = 0;;) {
        const std::size_t next = input.find(kSplit, at);
        replies.push_back(input.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + kSplit.size();
    }

    std::vector<int> farEnds;
    std::size_t used = 0;
    const HttpClient::Connector connector = [&](const std::string& host, std::uint16_t port,
                                                bool secure) -> std::unique_ptr<TcpConnection> {
        if (secure) throw UploadError("no TLS here");
        int pair[2];
        Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
        const std::string reply = used < replies.size() ? replies[used++] : std::string();
        // The whole reply waits in the socket before the request is sent;
        // the input is far smaller than the socket's buffer.
        Check(::write(pair[1], reply.data(), reply.size()) == ssize_t(reply.size()));
        ::shutdown(pair[1], SHUT_WR);
        farEnds.push_back(pair[1]);
        Check(::fcntl(pair[0], F_SETFL, O_NONBLOCK) == 0);
        static CancelToken never;
        return std::make_unique<TcpConnection>(pair[0], host, port, std::chrono::milliseconds(1000), never);
    };
    const auto client = [&] {
        auto http = std::make_unique<HttpClient>();
        http->setLimits({kBodyLimit, 20, 2048, 4});
        http->setReadTimeout(std::chrono::milliseconds(1000));
        http->setConnector(connector);
        used = 0;
        return http;
    };

    // The client itself: a page within the limit, or an upload error.
    {
        auto http = client();
        MultipartForm form;
        form.addFilePart(QStringLiteral("obrazek"), file, QStringLiteral("image/jpeg"));
        try {
            const QString page = http->postForm(QStringLiteral("http://fuzz.test/."), form);
            Check(std::size_t(page.size()) <= kBodyLimit);
        } catch (const UploadError&) {
        }
    }
    // A host client on the same replies: a link cut out by its markers.
    UploadResult result;
    {
        auto http = client();
        result = server1 ? uploadToServer1(*http, QStringLiteral("fuzz.test"), file)
                         : uploadToServer0(*http, QStringLiteral("fuzz.test"), file);
    }
    // A custom uploader's request: the reply whole, within the limit, or an upload error.
    {
        auto http = client();
        const FileBody body(file);
        HttpRequest request;
        request.method = "PUT";
        request.url = QStringLiteral("http://fuzz.test/up");
        request.file = &body;
        request.contentType = "image/jpeg";
        try {
            const HostReply reply = http->send(request);
            Check(std::size_t(reply.body.size()) <= kBodyLimit);
        } catch (const UploadError&) {
        }
    }
    if (!result.link.isEmpty()) {
        Check(result.errorMessage.isEmpty());
        Check(std::size_t(result.link.size()) <= kBodyLimit + 64);
        if (!server1) Check(result.link.startsWith(QStringLiteral("http://fuzz.test/images/free")));
        Check(!result.link.contains(server1 ? QStringLiteral("'>link</a>") : QStringLiteral("\">")));
    }
    for (const int fd : farEnds) {
        CheckRequests(ReadAll(fd));
        ::close(fd);
    }
    return 0;
}
