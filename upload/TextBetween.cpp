#include "upload/TextBetween.h"

#include <algorithm>

std::vector<std::u16string> SplitText(const std::u16string& separator, const std::u16string& text,
                                      std::int32_t limit)
{
    std::vector<std::u16string> pieces;
    if (text.empty() || limit < 0)
        return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // Scanning stops at the first U+0000, as a C string would.
    const std::u16string_view scanned(text.data(), std::min(text.find(u'\0'), text.size()));
    std::size_t pos = 0;
    while (pos < scanned.size()) {
        const std::size_t start = pos;
        const std::size_t hit = scanned.find(separator, pos);
        const bool lastAllowed = limit > 0 && pieces.size() == static_cast<std::size_t>(limit) - 1;
        const std::size_t end = (hit == std::u16string_view::npos || lastAllowed) ? scanned.size() : hit;
        pieces.emplace_back(scanned.substr(start, end - start));
        pos = std::min(end + separator.size(), scanned.size());
    }
    return pieces;
}

std::optional<std::u16string> TextBetween(const std::u16string& startMarker,
                                          const std::u16string& endMarker,
                                          const std::u16string& text)
{
    const auto afterStart = SplitText(startMarker, text, 0);
    if (afterStart.size() < 2)
        return std::nullopt;
    const auto beforeEnd = SplitText(endMarker, afterStart[1], 0);
    if (beforeEnd.empty())
        return std::nullopt;
    return beforeEnd[0];
}
