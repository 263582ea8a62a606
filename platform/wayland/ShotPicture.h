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
#include <stdexcept>
#include <string>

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
    // The rows of `area` (inside the picture) in place, `stride` bytes
    // apart, where they are B, G, R, X already (X as the compositor left
    // it) and top first; null where they would need converting.
    const uint8_t* rowsBgrx(const ScreenRect& area, size_t& rowStride) const;
    // Keeps only `area` (inside the picture), without copying a pixel.
    void crop(const ScreenRect& area);
};

// One output of the compositor's layout: its name, where it lies in layout
// (logical) pixels, and whether the compositor gives it the focus.
struct OutputPlace {
    std::string name;
    ScreenRect layout;
    bool focused = false;
};

// A taker's way to pictures is not there at all (no portal installed, or
// none for this desktop), as against one that failed or was refused.
class ShotPathMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    // Replaces `into` with a picture of one output alone, in its own pixels
    // where the taker can ask for that. Here: cut out of the whole
    // desktop's picture (`desktop`: the layout's extent), mapped by the
    // picture's size over the layout's, which is the output's own pixels
    // where it has the largest scale (the desktop's picture is at that).
    virtual void takeOutput(const OutputPlace& output, const ScreenRect& desktop, bool withCursor, ShotPicture& into);
};

// `part` of `whole` (layout pixels) in the pixels of a picture of `whole`
// sized `picture`; edges mapped one by one, so that neighbours still meet.
ScreenRect mapLayout(const ScreenRect& part, const ScreenRect& whole, const ScreenRect& picture);
