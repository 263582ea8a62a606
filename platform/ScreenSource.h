#pragma once
// What captures, the tracking tick, the ring and the selection screen need to
// know about the screen, in the display server's own pixels whatever Qt's
// scale factor. One source answers for all of them, so they agree on every
// pixel. Implemented per display system (platform/x11, and a Qt-only one for
// where no display system of ours is in use).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenGeometry.h"

// The pointer's picture.
struct CursorImage {
    int32_t x = 0, y = 0;  // pointer position, desktop pixels
    int32_t width = 0, height = 0;
    int32_t xhot = 0, yhot = 0;  // the point of the picture that sits at (x, y)
    std::vector<uint32_t> argb;  // premultiplied ARGB, rows top first
};

// One monitor of the desktop: a RandR monitor (X11) or an output (Wayland).
struct Monitor {
    std::string name;
    ScreenRect rect;  // desktop pixels
    bool primary = false;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // A capture begins, with "Show cursor" as `withCursor`. A source that
    // can only read the screen as a whole picture (Wayland) takes a new one
    // for it, with the pointer painted in by the compositor where asked, and
    // answers the capture's questions from that picture; others need nothing.
    virtual void startCapture(bool /*withCursor*/) {}

    // The whole desktop (every screen); its top-left corner is (0, 0).
    virtual ScreenRect rootRect() = 0;
    // The primary screen, desktop pixels.
    virtual ScreenRect primaryScreen() = 0;
    // The part of the primary screen not covered by panels and docks.
    virtual ScreenRect workArea() = 0;
    // The active window's outer frame (title bar and border included);
    // none when no window is active.
    virtual std::optional<ScreenRect> activeWindowFrame() = 0;
    // The outer frames of the windows on screen, in stacking order, bottom
    // first; empty where the display system does not tell.
    virtual std::vector<ScreenRect> windowFrames() { return {}; }
    // Copies `source`, which lies inside rootRect(), into dst as B, G, R, X
    // bytes (dst's first pixel is the source's top-left). False, with dst
    // untouched, when the screen cannot be read there.
    virtual bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) = 0;
    // Where the source can, the pixels of `source` (inside rootRect()) in
    // place, as B, G, R, X rows `stride` bytes apart, saving the copy. They
    // stay valid until the next copyArea or viewArea (prefetchArea leaves
    // them alone). Null where the source cannot: then copyArea.
    virtual const uint8_t* viewArea(const ScreenRect& /*source*/, size_t& /*stride*/) { return nullptr; }
    // The same for a reader that takes only the colours (the JPEG encoder):
    // X may hold anything, so a source whose pixels carry another fourth
    // byte (a compositor's opaque alpha) can lend them too.
    virtual const uint8_t* viewColours(const ScreenRect& source, size_t& stride) { return viewArea(source, stride); }
    // A hint that copyArea(source, ...) or viewArea(source) comes next: a
    // source may start reading it now, so the display server works while the
    // caller encodes the band before. Any other copy that follows still gives
    // its pixels.
    virtual void prefetchArea(const ScreenRect& /*source*/) {}
    // The pointer's picture and position; none when it cannot be had.
    virtual std::optional<CursorImage> cursor() = 0;

    // The desktop's monitors; a source that knows of none answers the
    // primary screen alone, without a name.
    virtual std::vector<Monitor> monitors() { return {{std::string(), primaryScreen(), true}}; }
    // The monitor a plain screen capture takes where the display system
    // has a focus of its own (Wayland: the focused output); empty: the
    // primary one.
    virtual std::string focusedMonitor() { return {}; }
    // Called after startCapture for a screen capture of one monitor
    // (platform/MonitorChoice.h's words). A source whose monitors have
    // pixels of their own (Wayland's outputs, each at its own scale) takes
    // that monitor itself and returns true: the capture's picture is then
    // that monitor alone, which is the source's primary screen and root.
    // False: the caller cuts the monitor out of the desktop. Raises
    // std::runtime_error for a name that is no monitor's.
    virtual bool takeMonitor(const std::string& /*choice*/) { return false; }
    // The pointer's position, desktop pixels; none when it cannot be read.
    virtual std::optional<ScreenPoint> pointerPosition()
    {
        const std::optional<CursorImage> c = cursor();
        if (!c) return std::nullopt;
        return ScreenPoint{c->x, c->y};
    }
};
