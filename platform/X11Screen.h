#pragma once
// The X11 screen as the capture code needs it: the primary screen and its
// work area, the active window's frame, pixels of the root window and the
// cursor image. Plain C++ on XCB. All rectangles are in root coordinates.
//
// One connection of its own, opened at first use and kept for the life of
// the process, together with the MIT-SHM segment it grabs through: a
// resident program pays their set-up only once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    int64_t right() const { return int64_t(left) + width; }
    int64_t bottom() const { return int64_t(top) + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ScreenRect&) const = default;
};

// The overlap of two rectangles; empty (all 0) when they do not meet.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b);

// The pointer's picture as XFixes reports it.
struct CursorImage {
    int32_t x = 0, y = 0;          // pointer position, root coordinates
    int32_t width = 0, height = 0;
    int32_t xhot = 0, yhot = 0;    // the point of the picture that sits at (x, y)
    std::vector<uint32_t> argb;    // premultiplied ARGB, rows top first
};

class X11Screen {
public:
    // The process's connection, opened now if it is not yet (or no longer)
    // open. Raises std::runtime_error when there is no usable X display.
    static X11Screen& instance();

    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // The whole root window.
    ScreenRect rootRect();
    // The RandR primary output's rectangle; the whole root when no output is
    // marked primary (or RandR is missing).
    ScreenRect primaryScreen();
    // _NET_WORKAREA of the current desktop intersected with the primary
    // screen; the primary screen when the window manager sets none.
    ScreenRect workArea();
    // Outer rectangle (frame, title bar and border) of the top-level window
    // that holds _NET_ACTIVE_WINDOW; none when no window is active.
    std::optional<ScreenRect> activeWindowFrame();
    // Copies the source rectangle, which must lie inside rootRect(), into
    // dst (B, G, R, X bytes; dst's first pixel is the source's top-left).
    // False, with dst untouched, when the server refuses the grab.
    bool copyRootArea(const ScreenRect& source, uint8_t* dst, size_t dstStride);
    // The cursor picture and pointer position; none when XFixes is missing.
    std::optional<CursorImage> cursor();

    bool usesSharedMemory() const;
    // Grabs through plain GetImage from now on, as with a server that does
    // not offer MIT-SHM (for tests and comparisons).
    void stopSharedMemory();

private:
    struct Impl;
    explicit X11Screen(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
