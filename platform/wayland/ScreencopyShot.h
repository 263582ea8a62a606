#pragma once
// Screen pictures straight from a wlroots compositor (sway and its kin)
// through its screencopy protocol: the compositor copies the output into a
// shared-memory buffer of ours, in the B, G, R, X layout the encoders read,
// so the picture is used where it lies, without a copy or a conversion.
//
// The connection, the buffer and its mapping are kept from picture to
// picture (a resident program pays for them once; fresh pages are what a
// capture costs most) and made anew when the frame's size or format
// changes, or after the compositor went away. The frame's buffer parameters
// come from the compositor and are checked before any memory is touched.
//
// The whole desktop is one frame per output, placed by the layout
// xdg-output tells, where the outputs share one scale; otherwise (or with
// no output) its picture is left to the taker given for that case (grim,
// which stitches the outputs at the largest scale). One output alone, named
// as xdg-output names it, is one frame in its own pixels. No window
// picking. No Qt.

#include <cstdint>
#include <memory>

struct wl_output;

#include "platform/wayland/ShotPicture.h"

class ScreencopyShot : public ScreenshotTaker {
public:
    // severalOutputs may be null: then a desktop of several outputs is an
    // error. timeoutMs bounds each wait for the compositor.
    explicit ScreencopyShot(std::unique_ptr<ScreenshotTaker> severalOutputs, int timeoutMs = 5000);
    ~ScreencopyShot() override;
    ScreencopyShot(const ScreencopyShot&) = delete;
    ScreencopyShot& operator=(const ScreencopyShot&) = delete;

    void take(bool pickWindow, bool withCursor, ShotPicture& into) override;
    bool canPickWindow() const override { return false; }
    void takeOutput(const OutputPlace& output, const ScreenRect& desktop, bool withCursor, ShotPicture& into) override;

private:
    struct Session;
    Session& session();  // connected, every output known; raises as take()
    void captureFrame(wl_output* output, bool withCursor, ShotPicture& into);
    // The desktop from one frame per output; false where the outputs'
    // scales differ or their places are not told.
    bool composeOutputs(bool withCursor, ShotPicture& into);
    std::unique_ptr<ScreenshotTaker> severalOutputs_;
    int timeoutMs_;
    std::unique_ptr<Session> session_;
};

// A wl_shm frame's parameters as the compositor announced them.
struct ShmFrame {
    uint32_t format = 0;
    uint32_t width = 0, height = 0, stride = 0;
};

// The frame's size in bytes when its parameters describe a picture this
// program can read (XRGB8888 or ARGB8888, sides of 1 to 32768 pixels, a
// stride of at least a row's pixels, in whole pixels, at most 1 GiB in
// all). Raises std::runtime_error with a text for the user otherwise.
size_t checkShmFrame(const ShmFrame& frame);
