#pragma once
// What the Wayland compositor in use offers, asked once over a connection of
// its own (WAYLAND_DISPLAY), and the screen source that follows from it for
// a process without Qt. No Qt.

#include <memory>

#include "platform/wayland/WaylandScreen.h"

// Whether the compositor offers wlroots' screencopy protocol, which grim
// needs (sway and its kin). False when it cannot be reached.
bool offersScreencopy();

// The screen through grim, the focused window through sway's IPC where
// SWAYSOCK names it; none when the compositor offers no screencopy (the
// portal, which needs D-Bus, has to serve then).
std::unique_ptr<WaylandScreen> openGrimScreen();

// Whether a window capture can be made without the portal: sway tells the
// focused window.
bool compositorTellsFocusedWindow();
// Where it does, how the screen source asks; empty elsewhere.
WaylandScreen::FocusedWindow compositorFocusedWindow();

// Whether captures (a window's too, when `window`) go through grim rather
// than the portal: the compositor offers screencopy and, for a window, tells
// the focused one. TARNWICK_SCREENSHOT=portal picks the portal anyway.
bool capturesThroughGrim(bool window);
