#pragma once
// The display system where none of ours is in use (Qt's offscreen platform
// of the tests, or a platform we have no backend for): the screen as Qt's
// primary screen reports it, times its pixel ratio; windows placed through
// Qt; no key grabs; no cursor picture and no active window.

#include <memory>

#include "platform/DisplaySystem.h"

std::unique_ptr<DisplaySystem> openQtDisplaySystem();

// Its parts that another display system may share: windows placed through
// Qt alone, key grabs that refuse every key.
std::unique_ptr<WindowSystem> openQtWindows();
std::unique_ptr<HotKeyBackend> openNoHotKeys();
// The primary screen in device pixels as Qt reports it; none without one.
std::optional<ScreenRect> qtPrimaryScreenPixels();
