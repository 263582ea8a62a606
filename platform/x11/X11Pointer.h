#pragma once
// Reads the pointer position for the 10 ms tracking tick at little cost. A
// plain query is a round trip to the X server on every tick, waking both of
// Qt's X threads; here the query for the next tick is sent at the end of this
// one on a connection of our own and its reply is picked up at the next tick,
// so a tick never waits. The position is thus at most one tick old.
//
// Where the server has XInput 2, the same connection also carries raw pointer
// motion (XI_RawMotion on the root, which arrives whichever window the pointer
// is over) and screen layout changes, so tracking can wait for them instead
// of ticking; reads then ask and wait, as they come only after a move. A
// warped pointer (XWarpPointer, as xdotool moves it) makes no raw motion: it
// is seen through XI_Motion on the root, which arrives only while the pointer
// is over the bare desktop, so a warp onto another window is followed at the
// next real move.

#include "platform/DisplaySystem.h"

struct xcb_connection_t;

class X11Pointer : public PointerSource {
public:
    X11Pointer();
    ~X11Pointer() override;
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    // Root window pixels; nothing when no X display can be reached.
    std::optional<QPoint> read() override;
    void forget() override;
    int motionDescriptor() override;
    bool takeMotion() override;

private:
    void connect();
    void sendQuery();
    bool watchMotion();  // false when the server has no XInput 2

    xcb_connection_t* c_ = nullptr;  // opened at the first read
    unsigned root_ = 0;
    unsigned pending_ = 0;  // sequence of the query in flight, 0 = none
    int watching_ = -1;     // -1 not asked yet, 0 no XInput 2, 1 motion selected
};
