/*
 * Parses the texts one at a time through a shared lambda that records a failure in the outcome,
 * then places the rectangle and pushes it back onto the screen. While following the mouse, X and Y
 * are not parsed, so bad text there does not fail the tick.
 */
#include "region/Tracking.h"

#include "common/Numbers.h"
#include "platform/ScreenGeometry.h"

const char* rectFieldName(RectField field)
{
    switch (field) {
        case RectField::Width:
            return "Width";
        case RectField::Height:
            return "Height";
        case RectField::X:
            return "X";
        case RectField::Y:
            return "Y";
    }
    return "";
}

TrackingOutcome trackRect(const TrackingInput& in)
{
    TrackingOutcome out;
    auto parse = [&out](const std::string& text, RectField field) {
        // The options file's integer forms; the empty text is no integer.
        auto v = parseInteger(text);
        if (!v) {  // the caller stops at the first failure
            out.failedField = field;
            out.failedText = text;
        }
        return v;
    };
    const auto width = parse(in.width, RectField::Width);
    if (!width) return out;
    const auto height = parse(in.height, RectField::Height);
    if (!height) return out;

    int64_t left, top;
    if (in.followMouse) {
        // Integer division truncates toward zero: half of -301 is -150.
        left = int64_t{in.pointerX} - *width / 2;
        top = int64_t{in.pointerY} - *height / 2;
    } else {
        const auto x = parse(in.x, RectField::X);
        if (!x) return out;
        const auto y = parse(in.y, RectField::Y);
        if (!y) return out;
        left = *x;
        top = *y;
    }
    // On a screen 1920 wide, width 300 at left 1700 would end at 2000, so left becomes 1620.
    if (left + *width >= in.screenWidth) left = int64_t{in.screenWidth} - *width;
    if (top + *height >= in.screenHeight) top = int64_t{in.screenHeight} - *height;
    // Must follow the right and bottom limits: a rectangle larger than the screen gets a negative
    // corner from them, and ends at 0 with its size kept.
    if (top < 0) top = 0;
    if (left < 0) left = 0;

    out.ok = true;
    out.rect = ScreenRect{clamp32(left), clamp32(top), *width, *height};
    return out;
}
