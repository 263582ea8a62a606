#pragma once
// Drawing a cursor picture into an image with its own alpha.

#include <cstdint>

#include "capture/Image.h"
#include "platform/ScreenSource.h"

// Draws the picture with its top-left corner at (x, y) of the image, mixed
// by its (premultiplied) alpha, and only inside clip (image coordinates).
void blendCursor(Image& image, const CursorImage& cursor, int32_t x, int32_t y, const ScreenRect& clip);
