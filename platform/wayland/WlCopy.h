#pragma once
// Bytes onto the Wayland clipboard through wl-copy (wl-clipboard), which
// serves them from a process of its own after it returns, so they can be
// pasted after the caller has ended. Started directly, never through a
// shell; without Qt, for the launcher and the tray program alike.

#include <string>

// Raises std::runtime_error saying why when wl-copy cannot be run (one
// line naming the package when it is not installed), fails, or does not
// finish within timeoutMs.
void copyWithWlCopy(const std::string& bytes, const std::string& mimeType, int timeoutMs = 5000);
