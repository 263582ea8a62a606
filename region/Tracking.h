#pragma once
// The tracking tick's arithmetic, free of any window: from the four rectangle
// texts, the Follow Mouse flag, the pointer and the screen size to the capture
// rectangle, or to the field whose text is not an integer.

#include <cstdint>
#include <string>

#include "platform/ScreenGeometry.h"

enum class RectField { Width, Height, X, Y };
// The field's name as its label shows it, without the colon.
const char* rectFieldName(RectField field);

struct TrackingInput {
    std::string width, height, x, y;  // rectWidthEdit, rectHeightEdit, rectXEdit, rectYEdit
    bool followMouse = true;
    int32_t pointerX = 0, pointerY = 0;
    int32_t screenWidth = 0, screenHeight = 0;
};

struct TrackingOutcome {
    bool ok = false;
    ScreenRect rect;          // valid when ok
    RectField failedField{};  // the first field, in reading order, that failed
    std::string failedText;
};

// One tick: read width, height (and X, Y unless following the mouse), centre
// on the pointer with truncating halves, then clamp right, bottom, top, left
// in that order. Sums are taken wide, so huge texts cannot wrap around.
TrackingOutcome trackRect(const TrackingInput& in);
