#include "upload/TextBetween.h"

#include <algorithm>

namespace {

// SplitText's pieces as views into `text`.
std::vector<std::u16string_view> splitViews(std::u16string_view separator, std::u16string_view text, std::int32_t limit)
{
    std::vector<std::u16string_view> pieces;
    if (text.empty() || limit < 0) return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // Scanning stops at the first U+0000, as a C string would.
    const std::u16string_view scanned = text.substr(0, std::min(text.find(u'\0'), text.size()));
    std::size_t pos = 0;
    while (pos < scanned.size()) {
        const std::size_t start = pos;
        const std::size_t hit = scanned.find(separator, pos);
        const bool lastAllowed = limit > 0 && pieces.size() == static_cast<std::size_t>(limit) - 1;
        const std::size_t end = (hit == std::u16string_view::npos || lastAllowed) ? scanned.size() : hit;
        pieces.push_back(scanned.substr(start, end - start));
        pos = std::min(end + separator.size(), scanned.size());
    }
    return pieces;
}

}  // namespace

std::vector<std::u16string> splitText(std::u16string_view separator, std::u16string_view text, std::int32_t limit)
{
    const auto views = splitViews(separator, text, limit);
    return {views.begin(), views.end()};
}

std::optional<std::u16string> textBetween(std::u16string_view startMarker, std::u16string_view endMarker,
                                          std::u16string_view text)
{
    // Only the first two pieces after the start marker split and the first
    // after the end marker split are looked at; the limits leave those
    // pieces as they are without cutting up the rest of the page.
    const auto afterStart = splitViews(startMarker, text, 3);
    if (afterStart.size() < 2) return std::nullopt;
    const auto beforeEnd = splitViews(endMarker, afterStart[1], 2);
    if (beforeEnd.empty()) return std::nullopt;
    return std::u16string(beforeEnd[0]);
}

std::optional<std::u16string> linkBetween(std::u16string_view startMarker, std::u16string_view endMarker,
                                          std::u16string_view text)
{
    const auto afterStart = splitViews(startMarker, text, 3);
    if (afterStart.size() < 2 || endMarker.empty()) return std::nullopt;
    const std::size_t end = afterStart[1].find(endMarker);
    if (end == std::u16string_view::npos) return std::nullopt;
    return std::u16string(afterStart[1].substr(0, end));
}
