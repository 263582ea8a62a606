#pragma once
// A whole-screen picture as a Wayland compositor hands it out (it gives no
// pixels on demand), and what takes one: grim on wlroots compositors, the
// Screenshot portal elsewhere.
//
// The picture keeps the bytes as they came (grim's PPM body stays R, G, B):
// only the rows a capture asks for are turned into B, G, R, X, into the
// caller's reused buffer. A screen-sized converted copy would cost more in
// fresh pages than the conversion itself.

#include <cstddef>
#include <cstdint>

#include "platform/ScreenGeometry.h"

// Bytes grown without being zero-filled first (fresh pages cost; only what
// is written is touched), kept from picture to picture.
class PictureBytes {
public:
    PictureBytes() = default;
    ~PictureBytes();
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;

    // Room for `total` bytes, what is held kept; raises std::bad_alloc.
    uint8_t* reserve(size_t total);
    uint8_t* data() const { return data_; }
    size_t size = 0;  // bytes in use
    size_t capacity() const { return capacity_; }

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};

struct ShotPicture {
    enum class Layout { Rgb, Bgrx };
    int32_t width = 0, height = 0;
    Layout layout = Layout::Bgrx;
    PictureBytes bytes;
    size_t offset = 0;  // where the first row starts in bytes; rows have no padding

    // Copies `area` (inside the picture) into dst as B, G, R, X.
    void copyBgrx(const ScreenRect& area, uint8_t* dst, size_t dstStride) const;
};

class ScreenshotTaker {
public:
    virtual ~ScreenshotTaker() = default;
    // Replaces `into` with a new picture of the whole desktop, or with the
    // one the user picks (a window) when `pickWindow`. Raises
    // std::runtime_error with a text for the user when none can be had.
    virtual void take(bool pickWindow, ShotPicture& into) = 0;
    // Whether take(true, ...) lets the user pick a window.
    virtual bool canPickWindow() const = 0;
};
