/*
 * Serves screen copies from a picture held in memory, converted once to four bytes a pixel so rows
 * can be copied straight out.
 */
#include "region/FrozenScreen.h"

#include <cstring>

FrozenScreen::FrozenScreen(QImage picture) : picture_(picture.convertToFormat(QImage::Format_RGB32)) {}

bool FrozenScreen::copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride)
{
    if (source.empty()) return true;
    // All or nothing: an area even partly outside the picture copies no rows.
    if (intersect(source, whole()) != source) return false;
    const size_t rowBytes = size_t(source.width) * 4;
    for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(dst + size_t(y) * dstStride, picture_.constScanLine(source.top + y) + size_t(source.left) * 4,
                    rowBytes);
    return true;
}
