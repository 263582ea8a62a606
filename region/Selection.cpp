/*
 * Turns a drag's two ends into a rectangle, rejecting empty or backward drags.
 */
#include "region/Selection.h"

std::optional<ScreenRect> selectionOnRelease(SelectionPoint start, int32_t x, int32_t y)
{
    if (x <= start.x || y <= start.y) return std::nullopt;
    return ScreenRect{start.x, start.y, x - start.x, y - start.y};
}
