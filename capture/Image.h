#pragma once
// An in-memory picture in the display's format: 32 bits per pixel, bytes
// blue, green, red and a fourth byte without colour, the top row first.
// The pixel store is kept when the image is sized again, so a resident
// program that reuses one Image pays the page faults of a large buffer
// only once.

#include <cstddef>
#include <cstdint>
#include <memory>

struct Image {
    static constexpr uint32_t kWhite = 0x00FFFFFF;  // B, G, R = 255, fourth byte 0

    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;  // bytes per row, 4 * width

    Image() = default;
    Image(int32_t w, int32_t h) { resize(w, h); }

    // Sizes the image to w by h pixels, all white. A size that cannot be
    // held (negative, or more memory than the system gives) raises
    // std::runtime_error "Out of system resources" and leaves the image empty.
    void resize(int32_t w, int32_t h);
    // Raises what resize raises for a size that cannot be held, without
    // allocating anything: for writers that never hold the whole picture.
    static void checkSize(int32_t w, int32_t h);
    // As resize, but the pixels are left as they are; for callers that
    // overwrite every pixel at once.
    void resizeUninitialised(int32_t w, int32_t h);

    uint8_t* row(int32_t y) { return data_.get() + static_cast<size_t>(y) * stride; }
    const uint8_t* row(int32_t y) const { return data_.get() + static_cast<size_t>(y) * stride; }
    uint32_t* pixels(int32_t y) { return reinterpret_cast<uint32_t*>(row(y)); }
    const uint32_t* pixels(int32_t y) const { return reinterpret_cast<const uint32_t*>(row(y)); }
    uint32_t pixel(int32_t x, int32_t y) const { return pixels(y)[x]; }
    bool empty() const { return width == 0 || height == 0; }
    size_t byteSize() const { return stride * static_cast<size_t>(height); }

    // Fills the rectangle (clipped to the image) with one pixel value.
    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
};
