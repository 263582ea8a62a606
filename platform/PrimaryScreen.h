#pragma once
// Where the primary screen and the whole desktop lie, and what they show, in
// the display server's own pixels whatever Qt's scale factor. Captures, the
// tracking tick, the ring and the selection screen all take their geometry
// from here, so that they agree on every pixel. On X11 the X server answers
// (RandR, as for captures); on Qt's other platforms (the offscreen one of the
// tests) Qt's primary screen times its pixel ratio.

#include <QImage>
#include <QPoint>

#include "platform/X11Screen.h"

// True when Qt runs on X11 (the xcb platform).
bool OnX11();

// The primary screen's rectangle, desktop pixels.
ScreenRect PrimaryScreenPixels();
// The whole desktop (every screen), desktop pixels.
ScreenRect DesktopPixels();
// The pointer through Qt, desktop pixels: for where no X display is used.
QPoint QtPointerPixels();
// A picture of the primary screen: its pixel (x, y) is the screen's pixel
// (x, y). Null when the screen cannot be read.
QImage GrabPrimaryScreenPixels();
