#pragma once
// The Wayland display system, for the tray program on Qt's wayland platform:
// the screen through screencopy where the compositor offers it (and sway
// tells the focused window), else through the Screenshot portal; no global
// pointer, no window over other programs, no key grabs (the desktop's own
// shortcut settings run the command line instead); windows placed by Qt.

#include <memory>

#include "platform/DisplaySystem.h"

std::unique_ptr<DisplaySystem> openWaylandDisplaySystem();

// Its screen source. With `qtScreens` (a QGuiApplication runs) questions
// outside a capture are answered from Qt's screens without a picture.
std::unique_ptr<ScreenSource> openWaylandScreen(bool qtScreens);
