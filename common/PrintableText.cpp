#include "common/PrintableText.h"

#include <cstdint>

namespace {

void appendEscape(std::string& out, uint32_t code)
{
    static constexpr char kNamed[] = "abtnvfr";  // 0x07 .. 0x0D
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    if (code >= 0x07 && code <= 0x0D) {
        out += kNamed[code - 0x07];
    } else if (code == 0x1B) {
        out += 'e';
    } else {
        out += 'x';
        out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
    }
}

// Length of the valid UTF-8 sequence at `at`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::string_view s, std::size_t at, uint32_t& code)
{
    const auto byte = [&](std::size_t i) { return uint8_t(s[i]); };
    const uint8_t lead = byte(at);
    std::size_t length = 0;
    uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                appendEscape(out, c);
            else
                out += char(c);
            ++i;
            continue;
        }
        uint32_t code = 0;
        const std::size_t length = sequenceLength(text, i, code);
        if (length == 0) {
            appendEscape(out, c);  // a lone byte: some terminals take 0x80..0x9F as C1
            ++i;
        } else if (code <= 0x9F) {
            appendEscape(out, code);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
