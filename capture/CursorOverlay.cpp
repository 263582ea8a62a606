/*
 * Mixes a cursor picture into an image: clipping first, then a plain copy for opaque pixels and a
 * per-channel blend for partly transparent ones.
 */
#include "capture/CursorOverlay.h"

#include <algorithm>

void blendCursor(Image& image, const CursorImage& cursor, int32_t x, int32_t y, const ScreenRect& clip)
{
    // Image coordinates; the cut with the cursor's own rectangle keeps row - y and col - x inside
    // its picture.
    const ScreenRect area =
        intersect(intersect(clip, {0, 0, image.width, image.height}), {x, y, cursor.width, cursor.height});
    for (int32_t row = area.top; row < area.bottom(); ++row) {
        uint32_t* dst = image.pixels(row);
        const uint32_t* src = cursor.argb.data() + size_t(row - y) * size_t(cursor.width);
        for (int32_t col = area.left; col < area.right(); ++col) {
            const uint32_t s = src[col - x];
            const uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            uint32_t& d = dst[col];
            if (alpha == 255) {
                d = (d & 0xFF000000u) | (s & 0x00FFFFFFu);
                continue;
            }
            // Premultiplied: result = source + destination * (1 - alpha).
            uint32_t out = d & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                // Adding 127 rounds to nearest: alpha 128, source 64 and destination 200 give 64 +
                // 100 = 164. The cap keeps a larger sum out of the next channel.
                const uint32_t v = std::min<uint32_t>(255, sc + (dc * (255 - alpha) + 127) / 255);
                out |= v << shift;
            }
            d = out;
        }
    }
}
