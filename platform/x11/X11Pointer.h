#pragma once
// Reads the pointer position for the 10 ms tracking tick at little cost. A
// plain query is a round trip to the X server on every tick, waking both of
// Qt's X threads; here the query for the next tick is sent at the end of this
// one on a connection of our own and its reply is picked up at the next tick,
// so a tick never waits. The position is thus at most one tick old.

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

private:
    void connect();
    void sendQuery();

    xcb_connection_t* c_ = nullptr;  // opened at the first read
    unsigned root_ = 0;
    unsigned pending_ = 0;  // sequence of the query in flight, 0 = none
};
