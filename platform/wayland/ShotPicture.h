#pragma once
// A whole-screen picture as a Wayland compositor hands it out (it gives no
// pixels on demand), and what takes one: screencopy or grim on wlroots
// compositors, the Screenshot portal elsewhere.
//
// The picture keeps the bytes as they came (grim's PPM body stays R, G, B;
// a screencopy frame stays in the shared memory the compositor wrote): only
// the rows a capture asks for are copied out as B, G, R, X, into the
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
    size_t offset = 0;  // where the first row starts in bytes
    size_t stride = 0;  // bytes from one row to the next; 0: rows without padding
    // Rows held elsewhere (a taker's shared-memory buffer, valid until its
    // next picture) in place of bytes; null: in bytes.
    const uint8_t* shared = nullptr;
    bool bottomUp = false;  // the last row comes first

    // The rows are in bytes, top first, without padding (grim, the portal).
    void rowsInBytes(size_t firstRow)
    {
        offset = firstRow;
        stride = 0;
        shared = nullptr;
        bottomUp = false;
    }

    // Copies `area` (inside the picture) into dst as B, G, R, X (X zero).
    void copyBgrx(const ScreenRect& area, uint8_t* dst, size_t dstStride) const;
};

class ScreenshotTaker {
public:
    virtual ~ScreenshotTaker() = default;
    // Replaces `into` with a new picture of the whole desktop, or with the
    // one the user picks (a window) when `pickWindow`; with `withCursor` the
    // compositor paints the pointer into it where the taker can ask for
    // that. Raises std::runtime_error with a text for the user when none can
    // be had.
    virtual void take(bool pickWindow, bool withCursor, ShotPicture& into) = 0;
    // Whether take(true, ...) lets the user pick a window.
    virtual bool canPickWindow() const = 0;
};
