#include "region/Selection.h"

TSelPoint DragStart;
TSelPoint DragPos;
bool Dragging = false;

std::optional<TSelection> SelectionOnRelease(TSelPoint start, int32_t x, int32_t y)
{
    if (x <= start.x || y <= start.y) return std::nullopt;
    return TSelection{start.x, start.y, x - start.x, y - start.y};
}
