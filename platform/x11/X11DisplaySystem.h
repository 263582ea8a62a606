#pragma once
// The X11 display system: the screen through its own XCB connection, the
// pointer on another, the program's windows and key grabs on Qt's.

#include <memory>

#include "platform/DisplaySystem.h"

std::unique_ptr<DisplaySystem> openX11DisplaySystem();
