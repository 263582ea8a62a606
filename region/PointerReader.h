#pragma once
// Reads the pointer position for the 10 ms tracking tick at little cost. A
// plain query is a round trip to the X server on every tick, waking both of
// Qt's X threads; here the query for the next tick is sent at the end of this
// one on a connection of our own and its reply is picked up at the next tick,
// so a tick never waits. The position is thus at most one tick old.
#include <optional>

struct xcb_connection_t;

class PointerReader {
public:
    PointerReader();
    ~PointerReader();
    PointerReader(const PointerReader&) = delete;
    PointerReader& operator=(const PointerReader&) = delete;

    struct Position {
        int x, y;  // root window pixels
    };
    // The pointer position, or nothing when no X display can be reached.
    std::optional<Position> read();
    // Drop the query in flight, so the next read asks afresh (after a pause,
    // its answer would be old).
    void forget();

private:
    void sendQuery();

    xcb_connection_t* c_ = nullptr;
    unsigned root_ = 0;
    unsigned pending_ = 0;  // sequence of the query in flight, 0 = none
};
