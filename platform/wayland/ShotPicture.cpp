/*
 * Holds a screen picture's bytes and reads areas out of them, whichever way the rows are stored.
 * copyBgrx, rowsBgrx and crop find a pixel by the same rule: a base (shared, or bytes plus
 * offset), a stride (0 standing for tightly packed rows) and, for bottom-up pictures, a flipped
 * row number. crop only moves these values, so the other two work unchanged on a cropped picture.
 * takeOutput combines take, mapLayout and crop to get one output out of a desktop picture.
 */
#include "platform/wayland/ShotPicture.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

PictureBytes::~PictureBytes()
{
    std::free(data_);
}

// Leaves size alone; the caller sets it. Growth may move the block, so pointers from an earlier
// call are then invalid.
uint8_t* PictureBytes::reserve(size_t total)
{
    if (total <= capacity_) return data_;
    void* grown = std::realloc(data_, total);
    // A failed realloc leaves the old block allocated, so data_ and capacity_ still describe it
    // when this throws.
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = total;
    return data_;
}

void ShotPicture::copyBgrx(const ScreenRect& area, uint8_t* dst, size_t dstStride) const
{
    const size_t pixelBytes = layout == Layout::Rgb ? 3 : 4;
    const uint8_t* rows = shared ? shared : bytes.data() + offset;
    const size_t rowStride = stride ? stride : size_t(width) * pixelBytes;
    for (int32_t y = 0; y < area.height; ++y, dst += dstStride) {
        const size_t row = size_t(bottomUp ? height - 1 - (area.top + y) : area.top + y);
        const uint8_t* from = rows + row * rowStride + size_t(area.left) * pixelBytes;
        if (layout == Layout::Bgrx) {
            // X is whatever the compositor left there (0xff for opaque
            // ARGB); the files get zero, as from every other source.
            for (int32_t x = 0; x < area.width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, from + size_t(x) * 4, 4);
                // On a little-endian machine this clears the fourth byte, X. The memcpy calls keep
                // the access valid for rows that are not 4-byte aligned.
                pixel &= 0x00ffffffu;
                std::memcpy(dst + size_t(x) * 4, &pixel, 4);
            }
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

const uint8_t* ShotPicture::rowsBgrx(const ScreenRect& area, size_t& rowStride) const
{
    if (layout != Layout::Bgrx || bottomUp) return nullptr;
    rowStride = stride ? stride : size_t(width) * 4;
    const uint8_t* rows = shared ? shared : bytes.data() + offset;
    return rows + size_t(area.top) * rowStride + size_t(area.left) * 4;
}

void ShotPicture::crop(const ScreenRect& area)
{
    const size_t pixelBytes = layout == Layout::Rgb ? 3 : 4;
    const size_t rowStride = stride ? stride : size_t(width) * pixelBytes;
    // Bottom-up rows: the area's last row is stored first.
    const size_t firstStored = size_t(bottomUp ? height - area.top - area.height : area.top);
    // With 100 bottom-up rows, cropping to top 10, height 20 gives firstStored 70. The new top row
    // is then stored row 70 + 19 = 89, the same as 100 - 1 - 10 before the crop.
    const size_t shift = firstStored * rowStride + size_t(area.left) * pixelBytes;
    if (shared)
        shared += shift;
    else
        offset += shift;
    // Must be stored before width changes: a stride of 0 would otherwise be worked out from the
    // cropped width.
    stride = rowStride;
    width = area.width;
    height = area.height;
}

// With a layout 1000 wide and a picture 1500 wide, a part from 333 to 667 maps to 499 and 1000, so
// its width is 501. A neighbour starting at 667 also starts at 1000; scaling widths on their own
// could leave a gap.
ScreenRect mapLayout(const ScreenRect& part, const ScreenRect& whole, const ScreenRect& picture)
{
    if (whole.empty()) return {};
    auto map = [](int64_t v, int64_t origin, int64_t from, int64_t to) { return (v - origin) * to / from; };
    const int64_t left = map(part.left, whole.left, whole.width, picture.width);
    const int64_t top = map(part.top, whole.top, whole.height, picture.height);
    const int64_t right = map(part.right(), whole.left, whole.width, picture.width);
    const int64_t bottom = map(part.bottom(), whole.top, whole.height, picture.height);
    return {clamp32(left), clamp32(top), clamp32(right - left), clamp32(bottom - top)};
}

void ScreenshotTaker::takeOutput(const OutputPlace& output, const ScreenRect& desktop, bool withCursor,
                                 ShotPicture& into)
{
    take(false, withCursor, into);
    const ScreenRect picture{0, 0, into.width, into.height};
    // Clipped to the picture, because crop needs an area that lies inside it.
    const ScreenRect area = intersect(mapLayout(output.layout, desktop, picture), picture);
    if (area.empty())
        throw std::runtime_error("The screen cannot be read: the output " + output.name + " is not in the picture");
    into.crop(area);
}
