#pragma once
// Screen pictures on wlroots compositors (sway and its kin) through grim,
// read from a pipe (`grim -t ppm -`): nothing lands on disk, unlike the
// portal's wlroots backend, which leaves each picture world-readable in a
// fixed file under /tmp. No Qt.

#include "platform/wayland/ShotPicture.h"

class GrimShot : public ScreenshotTaker {
public:
    void take(bool pickWindow, bool withCursor, ShotPicture& into) override;
    bool canPickWindow() const override { return false; }
    // `grim -o NAME`: the output in its own pixels.
    void takeOutput(const OutputPlace& output, const ScreenRect& desktop, bool withCursor, ShotPicture& into) override;
};

// Reads the binary PPM (P6, maxval 255) held in picture.bytes: sets its
// size, R, G, B layout and where its rows start. Raises std::runtime_error
// for anything else, a truncated body included.
void readPpm(ShotPicture& picture);
