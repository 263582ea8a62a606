#pragma once
// The X11 screen as a ScreenSource: the RandR primary output and the work
// area, the active window's frame (EWMH), pixels of the root window and the
// XFixes cursor image. All rectangles are in root window pixels.
//
// One connection of its own, opened at first use (and again after it was
// lost) and kept for the life of the object, together with the MIT-SHM
// segment it grabs through: a resident program pays their set-up once.
// Every call raises std::runtime_error when there is no usable X display.

#include <memory>

#include "platform/ScreenSource.h"

class X11Screen : public ScreenSource {
public:
    X11Screen();
    ~X11Screen() override;
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    ScreenRect rootRect() override;
    // The whole root when no output is marked primary (or RandR is missing).
    ScreenRect primaryScreen() override;
    // _NET_WORKAREA of the current desktop intersected with the primary
    // screen; the primary screen when the window manager sets none.
    ScreenRect workArea() override;
    // The top-level frame of the window that _NET_ACTIVE_WINDOW names.
    std::optional<ScreenRect> activeWindowFrame() override;
    // From the window manager's _NET_CLIENT_LIST_STACKING, mapped ones only.
    std::vector<ScreenRect> windowFrames() override;
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override;
    // The grab in the shared segment itself; null without MIT-SHM.
    const uint8_t* viewArea(const ScreenRect& source, size_t& stride) override;
    // Asks the server for the grab now, through the shared segment, into the
    // half that the last view does not use (a copyArea or viewArea of another
    // area then overwrites it).
    void prefetchArea(const ScreenRect& source) override;
    // None when XFixes is missing.
    std::optional<CursorImage> cursor() override;

    // The pointer's position, root pixels; none when it cannot be read.
    std::optional<ScreenPoint> pointerPosition() override;
    // RandR's monitors (1.5: the ones `xrandr --setmonitor` makes too), by
    // their names; the primary screen alone where RandR has none.
    std::vector<Monitor> monitors() override;
    // Sizes the shared segment to the largest grab asked for rather than to
    // the whole root: for a process that grabs a screen in bands and ends.
    void sizeSegmentToGrabs();

    bool usesSharedMemory();
    // Grabs through plain GetImage from now on, as with a server that does
    // not offer MIT-SHM (for tests and comparisons).
    void stopSharedMemory();

private:
    struct Impl;
    Impl& impl();                                         // the connection, opened now if it is not (or no longer)
    ScreenRect primaryOutput();                           // asked of the server
    size_t segmentBytes(const ScreenRect& source);        // the shared segment a grab of source needs
    const uint8_t* grabShared(const ScreenRect& source);  // the grab in the segment; null when not shared
    std::unique_ptr<Impl> impl_;
    bool segmentPerGrab_ = false;
};
