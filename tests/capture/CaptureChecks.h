#pragma once
// Reading captures back for comparison with what the test put on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/capture/FileSupport.h"
#include "tests/fixtures/ScratchFolder.h"

// A BMP capture as 0x00RRGGBB pixels, top row first (the fourth byte is
// left out: it carries no colour).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline Picture readBmp(const std::string& name)
{
    const auto b = readFile(name);
    Picture p;
    if (b.size() < 54) return p;
    p.width = int(le32(b, 18));
    p.height = int(le32(b, 22));
    p.pixels.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels[size_t(y) * p.width + x] = le32(b, 54 + (size_t(p.height - 1 - y) * p.width + x) * 4) & 0xFFFFFF;
    return p;
}

// A written capture's width and height, from its BMP header or its JPEG
// frame header; {0, 0} for neither.
inline std::pair<int, int> imageSize(const std::string& bytes)
{
    if (bytes.rfind("BM", 0) == 0 && bytes.size() > 26)
        return {int32_t(le32(bytes, 18)), std::abs(int32_t(le32(bytes, 22)))};
    const auto sof = bytes.find("\xFF\xC0");
    if (sof == std::string::npos || sof + 9 > bytes.size()) return {0, 0};
    return {byte(bytes, sof + 7) << 8 | byte(bytes, sof + 8), byte(bytes, sof + 5) << 8 | byte(bytes, sof + 6)};
}

// Expects the picture's pixels at (x, y) to be expected(x + dx, y + dy);
// reports the first few differences only.
template <class Expected>
void expectPixels(const Picture& p, Expected expected, int dx = 0, int dy = 0)
{
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != expected(x + dx, y + dy) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << p.at(x, y) << ", expected "
                              << expected(x + dx, y + dy);
    EXPECT_EQ(wrong, 0) << "pixels differing";
}

// 3 November 2024, 14:05:09.042 (the tests run with TZ=UTC).
inline std::chrono::system_clock::time_point fixedMoment()
{
    using namespace std::chrono;
    return sys_days(year(2024) / November / 3) + 14h + 5min + 9s + 42ms;
}
inline const char* kFixedName = "14.05.09.042 - 03-11-2024";
