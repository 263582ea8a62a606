#pragma once
// A whole-screen picture as a Wayland compositor hands it out (it gives no
// pixels on demand), and what takes one: grim on wlroots compositors, the
// Screenshot portal elsewhere.

#include <cstdint>
#include <vector>

struct ShotPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgrx;  // B, G, R, X bytes, rows top first, no padding
};

class ScreenshotTaker {
public:
    virtual ~ScreenshotTaker() = default;
    // Replaces `into` with a new picture of the whole desktop, or with the
    // one the user picks (a window) when `pickWindow`. Raises
    // std::runtime_error with a text for the user when none can be had.
    virtual void take(bool pickWindow, ShotPicture& into) = 0;
    // Whether take(true, ...) lets the user pick a window.
    virtual bool canPickWindow() const = 0;
};
