#pragma once
// The text rules of the upload's HTTP/1.0 exchange: request header lines,
// the reply head, and turning a reply body into text.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Request header lines longer than this are folded onto continuation lines.
constexpr std::size_t kHeaderFoldLength = 1024;

// "Name: value" as one or more lines each ending in CR LF; a line over
// kHeaderFoldLength is broken after a space, tab or comma and continued on
// a line that begins with a space.
std::string foldedHeaderLine(std::string_view name, std::string_view value);

struct ReplyHead {
    std::string statusLine;
    int status = -1;
    std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed

    // The first header of that name (any letter case), empty when absent.
    std::string value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;

    void addHeaderLine(const std::string& line);
    bool asksKeepAlive() const;
    bool isChunked() const;
    // -1 when absent or not a number.
    long long contentLength() const;
};

// The second space-separated word of a status line as a decimal number;
// -1 when it is not one.
int statusCodeOf(std::string_view statusLine);

// Status and header lines are ASCII: other bytes become '?'.
std::string asciiLine(std::string line);

// The body as text: UTF-8 when the Content-Type's charset says UTF-8 or
// UTF8 (any case), otherwise each byte as the character of that number.
QString decodeReplyText(const QByteArray& body, std::string_view contentType);
