/*
 * Sizes and fills the pixel store. Sizing first checks the request against the address range and
 * the machine's memory, then allocates only when the present buffer is too small; resize adds a
 * white fill on top.
 */
#include "capture/Image.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr const char* kOutOfResources = "Out of system resources";

// Memory is handed out lazily on Linux: a buffer larger than the machine's
// memory may be "allocated" and then kill the process when filled. Refuse it
// up front instead.
size_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // When the system does not tell, the largest value makes the memory check refuse nothing.
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
}
}  // namespace

void Image::checkSize(int32_t w, int32_t h)
{
    if (w < 0 || h < 0) throw std::runtime_error(kOutOfResources);
    const size_t rowBytes = static_cast<size_t>(w) * 4;  // cannot overflow: w < 2^31
    // Dividing instead of multiplying finds an overflow before it happens; h is tested first
    // because it is the divisor.
    if (h != 0 && rowBytes > std::numeric_limits<size_t>::max() / static_cast<size_t>(h))
        throw std::runtime_error(kOutOfResources);
    if (rowBytes * static_cast<size_t>(h) > physicalMemory()) throw std::runtime_error(kOutOfResources);
}

void Image::resizeUninitialised(int32_t w, int32_t h)
{
    checkSize(w, h);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(h);
    if (bytes > capacity_) {
        // The old buffer goes before the new one is requested, so the two never take memory
        // together. The fields are zeroed with it, so a failed allocation leaves an empty image
        // rather than a size without pixels.
        data_.reset();
        capacity_ = 0;
        width = height = 0;
        stride = 0;
        try {
            data_.reset(new uint8_t[bytes]);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error(kOutOfResources);
        }
        capacity_ = bytes;
    }
    width = w;
    height = h;
    stride = rowBytes;
}

void Image::resize(int32_t w, int32_t h)
{
    resizeUninitialised(w, h);
    fill(0, 0, w, h, kWhite);
}

void Image::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value)
{
    // The sums are made in 64 bits so x + w cannot overflow. With x = -5 and w = 10, columns 0 to
    // 4 are filled.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t r = y0; r < y1; ++r) std::fill(pixels(int32_t(r)) + x0, pixels(int32_t(r)) + x1, value);
}
