#pragma once
// Rectangles in the display server's pixels and the arithmetic every user of
// them shares. Sums are taken in 64 bits, so huge rectangle texts cannot wrap.

#include <cstdint>

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    int64_t right() const { return int64_t(left) + width; }
    int64_t bottom() const { return int64_t(top) + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A rectangle in 64-bit coordinates, for sums of 32-bit values (a rectangle
// text plus a screen's offset) that must not wrap.
struct WideRect {
    int64_t x = 0, y = 0, w = 0, h = 0;

    WideRect() = default;
    WideRect(int64_t x, int64_t y, int64_t w, int64_t h) : x(x), y(y), w(w), h(h) {}
    explicit WideRect(const ScreenRect& r) : x(r.left), y(r.top), w(r.width), h(r.height) {}

    bool empty() const { return w <= 0 || h <= 0; }
    // The overlap; zero width or height when they do not meet.
    WideRect intersected(const WideRect& o) const;
};

// The overlap of two rectangles; empty (all 0) when they do not meet.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b);

// A wide value pinned into the 32-bit range.
int32_t clamp32(int64_t v);
