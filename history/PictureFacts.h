#pragma once
// What the history records about a written capture, read back from the file
// itself (its header), so that every writer (tray program, one-shot, any
// format path) records the same facts without being changed.

#include <cstdint>
#include <string>

struct PictureFacts {
    std::string format;  // "jpeg", "bmp", or "" when the header is neither
    std::int64_t bytes = 0;
    int width = 0, height = 0;  // 0 when the header gives none
};

// Never throws: a file that cannot be read gives what could be read.
PictureFacts readPictureFacts(const std::string& path);
