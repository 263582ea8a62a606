#pragma once
// The launcher's way to leave a picture on the clipboard after it ends: on
// X11 a small process of its own that owns the selection, on Wayland
// wl-copy, which does the same.

#include <string>

// Raises std::runtime_error saying why the picture is not on the clipboard.
void leavePictureOnClipboard(const std::string& png);
