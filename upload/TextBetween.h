#pragma once
// Cutting a link out of an image host's reply page by two fixed markers.
// Plain text work: no HTML parsing, exact character comparison.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits Text at each Separator. Only the text before the first U+0000 is
// scanned. Limit 0 means no limit, a positive Limit caps the number of
// elements (the last one takes the rest), a negative Limit gives no elements.
// An empty Separator gives the whole Text as the single element.
std::vector<std::u16string> splitText(std::u16string_view separator, std::u16string_view text, std::int32_t limit);

// The text after the first StartMarker, up to EndMarker or the next
// StartMarker, whichever comes first (or the end of the scanned text).
// Not found when StartMarker does not occur or nothing follows it. Works on
// views: a reply page is never copied, only the found text is.
std::optional<std::u16string> textBetween(std::u16string_view startMarker, std::u16string_view endMarker,
                                          std::u16string_view text);

// The link a host's page holds between the markers: as TextBetween, but
// found only when EndMarker closes it before the next StartMarker. A page
// cut short, or one whose markers changed, must not hand out the rest of
// the page as a link.
std::optional<std::u16string> linkBetween(std::u16string_view startMarker, std::u16string_view endMarker,
                                          std::u16string_view text);
