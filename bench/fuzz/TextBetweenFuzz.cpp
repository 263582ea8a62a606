// libFuzzer target for cutting a link out of a reply page. The input holds a
// start marker, an end marker and the page (NUL-free UTF-16 from UTF-8,
// separated by the first two LFs). textBetween must agree with a plain
// reading of its rule: the text after the first start marker (the page is
// scanned up to its first U+0000), up to the end marker or the next start
// marker, whichever comes first; none when the start marker is missing or
// is followed at once by the page's end or by another start marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "upload/TextBetween.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

std::optional<std::u16string> Plain(const std::u16string& start, const std::u16string& end, std::u16string page)
{
    page = page.substr(0, page.find(u'\0'));
    if (start.empty()) return std::nullopt;
    const std::size_t at = page.find(start);
    if (at == std::u16string::npos) return std::nullopt;
    const std::u16string rest = page.substr(at + start.size());
    if (rest.empty()) return std::nullopt;
    const std::size_t nextStart = rest.find(start);
    std::u16string piece = rest.substr(0, nextStart);
    if (piece.empty()) return std::nullopt;
    if (!end.empty()) piece = piece.substr(0, piece.find(end));
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t a = input.find('\n');
    if (a == std::string::npos) return 0;
    const std::size_t b = input.find('\n', a + 1);
    if (b == std::string::npos) return 0;
    const auto utf16 = [](const std::string& s) {
        std::u16string out;
        for (const unsigned char c : s) out += char16_t(c < 0x80 ? c : 0x100 + c);  // any 16-bit units will do
        return out;
    };
    const std::u16string start = utf16(input.substr(0, a)), end = utf16(input.substr(a + 1, b - a - 1)),
                         page = utf16(input.substr(b + 1));
    const auto found = textBetween(start, end, page);
    const auto expected = Plain(start, end, page);
    Check(found.has_value() == expected.has_value());
    if (found) Check(*found == *expected);
    return 0;
}
