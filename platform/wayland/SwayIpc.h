#pragma once
// The focused window's rectangle from sway's IPC ($SWAYSOCK, the i3 IPC
// protocol's GET_TREE): the node with "focused": true, when it is a window
// (a workspace or output with focus means no window has it), its "rect"
// with border and title bar. sway answers in layout (logical) pixels; grim's
// picture of the whole layout is in device pixels, every output drawn at the
// highest scale, so the rectangle is mapped by the picture's size over the
// layout's (the tree root's rect), or, for a picture of one output, by that
// output's own rect. GET_OUTPUTS tells the outputs: names, places in the
// layout and which one has focus. No Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScreenGeometry.h"
#include "platform/wayland/ShotPicture.h"

// The socket sway names in SWAYSOCK; empty when it names none.
std::string swaySocketPath();

// Asks sway over the socket, in the pixels of `picture`, which shows
// `layout` (layout pixels; none: the whole layout); none when it cannot be
// reached or no window has focus.
std::optional<ScreenRect> swayFocusedWindow(const std::string& socketPath, const ScreenRect& picture,
                                            const std::optional<ScreenRect>& layout = std::nullopt);

// The same from a GET_TREE reply's JSON; none for a damaged text too.
std::optional<ScreenRect> focusedWindowInTree(std::string_view json, const ScreenRect& picture,
                                              const std::optional<ScreenRect>& layout = std::nullopt);

// The active outputs (focused: the one sway gives focus); none when sway
// cannot be reached.
std::vector<OutputPlace> swayOutputs(const std::string& socketPath);
// The same from a GET_OUTPUTS reply's JSON; none for a damaged text.
std::vector<OutputPlace> outputsInReply(std::string_view json);

// The windows shown now (sway's visible leaf containers), tiled ones first,
// then floating ones, in the pixels of `picture`; empty when sway cannot be
// reached or the text is damaged.
std::vector<ScreenRect> swayVisibleWindows(const std::string& socketPath, const ScreenRect& picture);
std::vector<ScreenRect> visibleWindowsInTree(std::string_view json, const ScreenRect& picture);
