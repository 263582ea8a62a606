#include "capture/BmpFormat.h"

namespace {
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
}  // namespace

std::array<uint8_t, kBmpHeaderSize> bmpHeader(int32_t width, int32_t height)
{
    constexpr uint32_t kBitsPerPixel = 32;
    // Rows are padded to 32 bits; at 32 bits per pixel that is exactly 4 * width.
    const uint32_t rowSize = ((uint32_t(width) * kBitsPerPixel + 31) / 32) * 4;
    const uint32_t imageSize = rowSize * uint32_t(height);
    std::array<uint8_t, kBmpHeaderSize> h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], kBmpHeaderSize + imageSize);
    put32(&h[10], kBmpHeaderSize);  // offset of the pixel data
    put32(&h[14], 40);              // information header size
    put32(&h[18], uint32_t(width));
    put32(&h[22], uint32_t(height));  // positive: bottom-up rows
    put16(&h[26], 1);                 // planes
    put16(&h[28], kBitsPerPixel);
    put32(&h[34], imageSize);  // compression, resolutions and colour counts stay 0
    return h;
}
