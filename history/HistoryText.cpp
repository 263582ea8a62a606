/*
 * Turns one history row into a line for people or a JSON object for scripts. Both take their time
 * from timeText, local for the line and UTC for the JSON. They escape differently: historyLine
 * joins its parts first and passes the whole through printableText, while historyJson sends its
 * text values through jsonString, which uses utf8Length to decide which bytes may be copied.
 * Nothing is kept between calls.
 */
#include "history/HistoryText.h"

#include <cstdio>
#include <ctime>

#include "common/PrintableText.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t utf8Length(const std::string& text, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    // 0xC0 and 0xC1 could only begin overlong forms, bytes above 0xF4 only code points past
    // U+10FFFF, and 0x80 to 0xBF are continuation bytes, so all of these give 0.
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // Must come before the loop reads further bytes: a lead 0xE2 as the last byte wants three and
    // gives 0 here.
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
    // For example F4 90 80 80 would be U+110000, one past the last code point.
    if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))) return 0;
    return n;
}

std::string timeText(std::int64_t ms, bool utc)
{
    // Whole seconds only; the UTC form adds the rest itself, so 1500 becomes second 1 and ".500".
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm t{};
    if (utc)
        gmtime_r(&seconds, &t);
    else
        localtime_r(&seconds, &t);
    char buf[48];
    if (utc)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, int(ms % 1000));
    else
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

}  // namespace

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        const char c = text[i];
        if (c == '"' || c == '\\') {
            // The tests look at the first byte only, which is enough: a longer sequence starts at
            // 0xC2 or above and is copied whole below. Without the cast, such a byte would be
            // negative where char is signed and be taken for a control character.
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + '"';
}

std::string historyLine(const HistoryRow& row)
{
    std::string what;
    switch (row.upload) {
        case UploadState::Done:
            what = row.link;
            break;
        case UploadState::Pending:
            what = "(upload not finished)";
            break;
        case UploadState::Failed:
            what = "(upload failed: " + row.error + ")";
            break;
        case UploadState::None:
            break;
    }
    std::string line = std::to_string(row.id) + "  " + timeText(row.takenAt, false) + "  " + row.file;
    if (!what.empty()) line += "  " + what;
    // Escaping the joined line covers file name, link and error text in one place.
    return printableText(line);
}

std::string historyJson(const HistoryRow& row)
{
    // Without an upload its fields are null, so an empty string in one of them means that there
    // was an upload but no such value.
    const bool uploaded = row.upload != UploadState::None;
    const auto text = [&](const std::string& v) { return uploaded ? jsonString(v) : std::string("null"); };
    return "{\"id\":" + std::to_string(row.id) + ",\"time\":\"" + timeText(row.takenAt, true) +
           "\",\"file\":" + jsonString(row.file) + ",\"format\":" + jsonString(row.format) +
           ",\"bytes\":" + std::to_string(row.bytes) + ",\"width\":" + std::to_string(row.width) +
           ",\"height\":" + std::to_string(row.height) + ",\"trigger\":" + jsonString(row.trigger) +
           ",\"area\":" + jsonString(row.area) +
           ",\"upload\":" + (uploaded ? jsonString(uploadStateName(row.upload)) : "null") +
           ",\"host\":" + text(row.host) + ",\"link\":" + text(row.link) + ",\"thumbnail\":" + text(row.thumbnail) +
           ",\"deletion\":" + text(row.deletion) + ",\"error\":" + text(row.error) +
           ",\"upload_ms\":" + (uploaded ? std::to_string(row.uploadMilliseconds) : "null") + "}";
}
