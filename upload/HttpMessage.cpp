/*
 * Builds and takes apart the text of HTTP messages without touching a connection. Outgoing header
 * lines are folded to a length limit; incoming ones are gathered in order in ReplyHead::headers,
 * and the framing and keep-alive questions are answered by looking names up there without regard
 * to case. Malformed numbers come back as -1 rather than as exceptions, so callers must handle
 * that value.
 */
#include "upload/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal would otherwise run past a shorter b. The
    // unsigned parameters keep tolower() within its defined range for bytes above 0x7F.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view trimmed(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool isFoldPoint(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

// Cuts after the last space, tab or comma within the limit and continues on a line that starts
// with a space, which marks it as part of the same header.
std::string foldedHeaderLine(std::string_view name, std::string_view value)
{
    std::string rest = std::string(name) + ": " + std::string(value);
    std::string out;
    // Never fold inside "Name: " itself.
    std::size_t earliest = name.size() + 2;
    while (rest.size() > kHeaderFoldLength) {
        std::size_t cut = std::string::npos;
        for (std::size_t i = std::min(rest.size(), kHeaderFoldLength) - 1; i >= earliest; --i)
            if (isFoldPoint(rest[i])) {
                cut = i;
                break;
            }
        // No fold point fits, so the line runs over the limit to the next one; a value without any
        // stays whole.
        if (cut == std::string::npos)
            for (std::size_t i = kHeaderFoldLength; i < rest.size(); ++i)
                if (isFoldPoint(rest[i])) {
                    cut = i;
                    break;
                }
        if (cut == std::string::npos || cut + 1 >= rest.size()) break;
        std::string_view head(rest.data(), cut + 1);
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
        out.append(head).append("\r\n");
        // Appended rather than " " + string: GCC 12 gives a false -Wrestrict on that form.
        rest = std::string(" ").append(trimmed(std::string_view(rest).substr(cut + 1)));
        // Skips the leading space of a continuation line. Cutting there would make no progress,
        // and a bound of 0 would let the unsigned index wrap.
        earliest = 1;
    }
    out.append(rest).append("\r\n");
    return out;
}

// The first match wins, and a missing header looks the same as an empty one. Use values() for
// headers that may repeat, such as Set-Cookie.
std::string ReplyHead::value(std::string_view name) const
{
    for (const auto& [n, v] : headers)
        if (equalsNoCase(n, name)) return v;
    return {};
}

std::vector<std::string> ReplyHead::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const auto& [n, v] : headers)
        if (equalsNoCase(n, name)) found.push_back(v);
    return found;
}

void ReplyHead::addHeaderLine(const std::string& line)
{
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        // A continuation of the header before it.
        if (!headers.empty()) headers.back().second.append(" ").append(trimmed(line));
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    headers.emplace_back(std::string(trimmed(std::string_view(line).substr(0, colon))),
                         std::string(trimmed(std::string_view(line).substr(colon + 1))));
}

bool ReplyHead::asksKeepAlive() const
{
    return equalsNoCase(value("Connection"), "keep-alive") || equalsNoCase(value("Proxy-Connection"), "keep-alive");
}

bool ReplyHead::isChunked() const
{
    std::string coding = value("Transfer-Encoding");
    std::transform(coding.begin(), coding.end(), coding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return coding.find("chunked") != std::string::npos;
}

// Missing, negative, overflowing or partly numeric text such as "12, 12" gives -1, which
// readBody() takes as no announced length.
long long ReplyHead::contentLength() const
{
    const std::string text = value("Content-Length");
    long long length = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || length < 0) return -1;
    return length;
}

// "HTTP/1.1 404 Not Found" gives 404. The code must be the whole word after the first space, so
// "404x" or a doubled space gives -1.
int statusCodeOf(std::string_view statusLine)
{
    const std::size_t first = statusLine.find(' ');
    if (first == std::string_view::npos) return -1;
    std::string_view word = statusLine.substr(first + 1);
    word = word.substr(0, word.find(' '));
    int code = -1;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), code);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return -1;
    return code;
}

// Replaces byte for byte, so the length stays the same and readOneHead() can count sizes from the
// result.
std::string asciiLine(std::string line)
{
    for (char& c : line)
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    return line;
}

QString decodeReplyText(const QByteArray& body, std::string_view contentType)
{
    std::string_view charset;
    std::size_t pos = 0;
    // Steps from one semicolon to the next and stops at the first charset parameter; for
    // "text/html; charset=utf-8" that yields utf-8.
    while ((pos = contentType.find(';', pos)) != std::string_view::npos) {
        ++pos;
        std::string_view param = contentType.substr(pos);
        param = trimmed(param.substr(0, param.find(';')));
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || !equalsNoCase(trimmed(param.substr(0, eq)), "charset")) continue;
        std::string_view v = trimmed(param.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"') {
            v.remove_prefix(1);
            v = v.substr(0, v.find('"'));
        }
        charset = v;
        break;
    }
    if (equalsNoCase(charset, "UTF-8") || equalsNoCase(charset, "UTF8")) return QString::fromUtf8(body);
    // Latin-1 maps every byte to a character, so an unknown or absent charset still gives text.
    return QString::fromLatin1(body);
}
