#pragma once
// What the Wayland compositor in use offers, asked once over a connection of
// its own (WAYLAND_DISPLAY), the capture path that follows from it, and the
// screen source for that path in a process without Qt. No Qt.

#include <memory>

#include "platform/wayland/WaylandScreen.h"

// Whether the compositor offers wlroots' screencopy protocol (sway and its
// kin). False when it cannot be reached.
bool offersScreencopy();

// How a capture gets its picture: in this process through screencopy (a
// desktop of several outputs through grim, which stitches them), through
// grim, or through the Screenshot portal (which needs D-Bus).
enum class ShotPath { Screencopy, Grim, Portal };

// Screencopy where the compositor offers it and, for a window capture
// (`window`), tells the focused window; the portal elsewhere.
// TARNWICK_SCREENSHOT=screencopy|grim|portal forces one.
ShotPath chooseShotPath(bool window);
// Whether TARNWICK_SCREENSHOT names a path.
bool shotPathForced();

// The taker of a compositor path (Screencopy or Grim).
std::unique_ptr<ScreenshotTaker> openCompositorTaker(ShotPath path);

// The screen through a compositor path (Screencopy or Grim), the focused
// window through sway's IPC where SWAYSOCK names it.
std::unique_ptr<WaylandScreen> openCompositorScreen(ShotPath path);

// Whether a window capture can be made without the portal: sway tells the
// focused window.
bool compositorTellsFocusedWindow();
// Where it does, how the screen source asks; empty elsewhere.
WaylandScreen::FocusedWindow compositorFocusedWindow();
// Where the compositor tells its outputs (sway), how the screen source asks;
// empty elsewhere.
WaylandScreen::Outputs compositorOutputs();
