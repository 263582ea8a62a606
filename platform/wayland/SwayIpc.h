#pragma once
// The focused window's rectangle from sway's IPC ($SWAYSOCK, the i3 IPC
// protocol's GET_TREE): the node with "focused": true, when it is a window
// (a workspace or output with focus means no window has it), its "rect"
// with border and title bar, in layout pixels. No Qt.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ScreenGeometry.h"

// The socket sway names in SWAYSOCK; empty when it names none.
std::string SwaySocketPath();

// Asks sway over the socket; none when it cannot be reached or no window
// has focus.
std::optional<ScreenRect> SwayFocusedWindow(const std::string& socketPath);

// The same from a GET_TREE reply's JSON; none for a damaged text too.
std::optional<ScreenRect> FocusedWindowInTree(std::string_view json);
