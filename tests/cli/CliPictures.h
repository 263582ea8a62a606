#pragma once
// What the command line's X11 tests share: the picture they put on the root
// window and whole files read as bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/ScratchFolder.h"

// The root window's pixel at (x, y), 0xRRGGBB.
inline uint32_t desktop(int x, int y)
{
    return uint32_t((x * 13 + y * 17) & 0xFF) << 16 | uint32_t((x * 5 + y * 11) & 0xFF) << 8 |
           uint32_t((x * 7 + y * 3) & 0xFF);
}

// A whole file as bytes.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& file)
{
    const std::string text = readFile(file);
    return {text.begin(), text.end()};
}
