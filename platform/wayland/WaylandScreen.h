#pragma once
// The screen of a Wayland session as a ScreenSource. A compositor gives an
// ordinary client no pixels on demand, only whole pictures, so this source
// takes one picture per capture (startCapture) and answers that capture's
// geometry and pixels from it: the desktop is the picture, its top-left
// corner (0, 0), and it is the "primary screen" and the work area too.
//
// Where the compositor tells its outputs (sway's IPC), a screen capture is
// one output in its own pixels (the focused one unless another is asked
// for, takeMonitor), and a window capture is cut from its output's picture
// at that output's scale. "all" is the whole desktop as the taker stitches
// it. Without that, every capture is the whole desktop as before.
//
// The focused window's rectangle comes from the compositor where it tells
// (sway's IPC); elsewhere, when the taker can, the user picks the window
// and the picture is that window alone. No cursor picture of its own:
// Wayland gives none to ordinary clients; the taker asks the compositor to
// paint the pointer in when the capture wants it. No Qt.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenSource.h"
#include "platform/wayland/ShotPicture.h"

class WaylandScreen : public ScreenSource {
public:
    // The focused window's frame in the pixels of the picture (given), which
    // shows `layout` (layout pixels; none: the whole layout); none when no
    // window has focus or the compositor does not tell.
    using FocusedWindow =
        std::function<std::optional<ScreenRect>(const ScreenRect& picture, const std::optional<ScreenRect>& layout)>;
    // The outputs, where the compositor tells them; empty elsewhere.
    using Outputs = std::function<std::vector<OutputPlace>()>;
    // The screen's size without taking a picture (Qt's screens in the tray
    // program), for questions asked outside a capture; none when unknown.
    using SizeHint = std::function<std::optional<ScreenRect>()>;

    WaylandScreen(std::unique_ptr<ScreenshotTaker> taker, FocusedWindow focused, SizeHint hint = {},
                  Outputs outputs = {});

    void startCapture(bool withCursor) override;
    ScreenRect rootRect() override;
    ScreenRect primaryScreen() override;
    ScreenRect workArea() override;
    std::optional<ScreenRect> activeWindowFrame() override;
    // sway's visible windows, in the picture's pixels; none elsewhere.
    std::vector<ScreenRect> windowFrames() override;
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override;
    // The picture's own rows where they are B, G, R, X already (a
    // screencopy frame): the files' fourth byte stays zero, so only the JPEG
    // encoder reads them in place.
    const uint8_t* viewColours(const ScreenRect& source, size_t& stride) override;
    std::optional<CursorImage> cursor() override { return std::nullopt; }
    // Where the taker's window pick is not there at all (ShotPathMissing:
    // no portal), a window capture takes the whole screen through `taker`
    // from then on, with one line on standard error saying why.
    void fallBackTo(std::unique_ptr<ScreenshotTaker> taker) { fallback_ = std::move(taker); }
    // "pointer" is the focused output: Wayland tells no pointer position,
    // and the compositor moves the focus where the user clicks.
    bool takeMonitor(const std::string& choice) override;

private:
    ScreenRect pictureRect();  // takes the capture's picture first when it is due
    // The outputs now, their extent in desktop_; false when none are told.
    bool readOutputs(std::vector<OutputPlace>& outputs);
    std::unique_ptr<ScreenshotTaker> taker_;
    std::unique_ptr<ScreenshotTaker> fallback_;
    FocusedWindow focused_;
    SizeHint hint_;
    Outputs outputs_;
    std::optional<OutputPlace> output_;  // this capture's output; none: the whole desktop
    ScreenRect desktop_;                 // the layout's extent
    ShotPicture picture_;
    bool held_ = false;  // picture_ holds a picture
    bool due_ = false;   // a capture started and has not taken its picture yet
    bool withCursor_ = false;
};
