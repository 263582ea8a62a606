#pragma once
// Still pictures of the screen for the selection screens: picture pixel
// (x, y) is screen pixel (x, y) of the primary screen, or of the desktop.

#include <QImage>

#include "platform/ScreenSource.h"

// Null when the screen cannot be read.
QImage primaryScreenPicture(ScreenSource& screen);
// The whole desktop (every monitor), without the pointer; null when the
// screen cannot be read.
QImage desktopPicture(ScreenSource& screen);
