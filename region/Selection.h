#pragma once
// The state and rules of selecting the capture rectangle by hand, free of any
// window. The state is program-wide and kept between showings of the
// selection screen (all zero or false at start).

#include <cstdint>
#include <optional>

struct TSelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

extern TSelPoint DragStart;  // where the button went down on the picture
extern TSelPoint DragPos;    // the latest pointer position seen while dragging
extern bool Dragging;        // a button went down on the picture and is still held

struct TSelection {
    int32_t x, y, width, height;
};

// The rectangle a release at (x, y) selects: only strictly right of and below
// the start; the release point itself is not included.
std::optional<TSelection> SelectionOnRelease(TSelPoint start, int32_t x, int32_t y);

// Whether the redraw tick draws the outline from start to pos.
inline bool OutlineShown(TSelPoint start, TSelPoint pos)
{
    return start.x < pos.x && start.y < pos.y;
}
