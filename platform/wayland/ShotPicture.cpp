#include "platform/wayland/ShotPicture.h"

#include <cstdlib>
#include <cstring>
#include <new>

PictureBytes::~PictureBytes()
{
    std::free(data_);
}

uint8_t* PictureBytes::reserve(size_t total)
{
    if (total <= capacity_) return data_;
    void* grown = std::realloc(data_, total);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = total;
    return data_;
}

void ShotPicture::copyBgrx(const ScreenRect& area, uint8_t* dst, size_t dstStride) const
{
    const size_t pixelBytes = layout == Layout::Rgb ? 3 : 4;
    const size_t stride = size_t(width) * pixelBytes;
    const uint8_t* from = bytes.data() + offset + size_t(area.top) * stride + size_t(area.left) * pixelBytes;
    for (int32_t y = 0; y < area.height; ++y, from += stride, dst += dstStride) {
        if (layout == Layout::Bgrx) {
            std::memcpy(dst, from, size_t(area.width) * 4);
            continue;
        }
        const uint8_t* rgb = from;
        uint8_t* out = dst;
        for (int32_t x = 0; x < area.width; ++x, rgb += 3, out += 4) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            out[3] = 0;
        }
    }
}
