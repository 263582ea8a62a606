#pragma once
#include <string>

// Replaces a file's contents all at once: a complete new file is written
// beside it, synced and renamed over it, so a crash or a full disk never
// leaves it half-written. A write-protected file is refused, not replaced.
// The new file keeps the old one's mode; with `mode` given it has that mode
// instead, from the moment it is created (for files that hold secrets).
// Throws std::runtime_error naming the failed step.
void replaceFileContents(const std::string& path, const std::string& text, unsigned mode = 0);
