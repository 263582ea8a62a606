#pragma once
// The clipboard for a program without keyboard focus on Wayland, where Qt's
// own request is dropped silently (it has no input serial to offer). The
// wl-clipboard tools use the data-control protocol where the compositor has
// it (wlroots, KDE); the copy counts only when wl-paste reads the same text
// back. Every step has a short timeout: wl-copy has been seen to hang where
// the compositor offers no data-control (GNOME).

#include <QString>

// True when the clipboard now holds `text` (an empty text clears it).
bool copyThroughWlClipboard(const QString& text, int timeoutMs = 3000);
