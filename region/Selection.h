#pragma once
// The state and rules of selecting the capture rectangle by hand, free of any
// window.

#include <cstdint>
#include <optional>

#include "platform/ScreenGeometry.h"

struct SelectionPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The drag on the picture, kept between showings of the selection screen
// (all zero or false at start).
struct SelectionDrag {
    SelectionPoint start;   // where the button went down on the picture
    SelectionPoint pos;     // the latest pointer position seen while dragging
    bool dragging = false;  // a button went down on the picture and is still held
};

// The rectangle a release at (x, y) selects: only strictly right of and below
// the start; the release point itself is not included.
std::optional<ScreenRect> selectionOnRelease(SelectionPoint start, int32_t x, int32_t y);

// Whether the redraw tick draws the outline from start to pos.
inline bool outlineShown(SelectionPoint start, SelectionPoint pos)
{
    return start.x < pos.x && start.y < pos.y;
}
