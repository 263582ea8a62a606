#pragma once
// A still picture of the primary screen for the selection screen: picture
// pixel (x, y) is screen pixel (x, y).

#include <QImage>

#include "platform/ScreenSource.h"

// Null when the screen cannot be read.
QImage primaryScreenPicture(ScreenSource& screen);
