#pragma once
// The four grab routines and the cursor overlay. Each routine reads pixels
// off the screen source it is given, draws the cursor when "Show cursor" is
// checked, writes the file under exactly the name given and returns it
// (with keep, also the written pixels into it, e.g. for the clipboard). The
// file is written a band of rows at a time (capture/BandedWriters), never
// from a whole-screen image.
// Failures (no display, image too large, the writers' errors) raise
// std::runtime_error.
//
// Coordinates: "screen" coordinates have their origin at the top-left
// corner of the primary screen.

#include <cstdint>
#include <optional>
#include <string>

#include "capture/Image.h"
#include "platform/ScreenSource.h"
#include "settings/Options.h"

// windowOnly false: the primary screen; when "Show taskbar on screenshot"
// is checked, only the work area's rows of it (from the work area's top to
// its bottom, full screen width). windowOnly true: the active window's outer
// frame rectangle, wherever it lies (parts off the screen stay white). The
// cursor is drawn where it stands relative to the image's top-left corner.
std::string saveScreenBmp(bool windowOnly, const std::string& fileName, const Options& settings, ScreenSource& screen,
                          Image* keep = nullptr);
// The JPEG writers take the quality in percent.
std::string saveScreenJpeg(bool windowOnly, const std::string& fileName, const Options& settings, ScreenSource& screen,
                           int quality, Image* keep = nullptr);

// The rectangle (screen coordinates) cut out of the primary screen; what
// lies outside the screen stays white. The cursor is drawn as it lies on
// the screen before the cut.
std::string saveRectBmp(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& fileName,
                        const Options& settings, ScreenSource& screen, Image* keep = nullptr);
std::string saveRectJpeg(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& fileName,
                         const Options& settings, ScreenSource& screen, int quality, Image* keep = nullptr);

// The pixels the routines above would write, without writing them; the
// caller keeps the image between calls. Each starts
// a capture on the screen source (startCapture); the planners below do not.
void grabScreen(bool windowOnly, const Options& settings, ScreenSource& screen, Image& image);
void grabRect(int32_t left, int32_t top, int32_t width, int32_t height, const Options& settings, ScreenSource& screen,
              Image& image);

// What a grab routine reads and where it draws the cursor, decided once per
// capture: the whole-image routines above and the banded writers share it,
// so both give the same pixels.
struct GrabPlan {
    ScreenRect area;   // root pixels covered by the image, its top-left first
    ScreenRect limit;  // only root pixels inside it are read; the rest is white
    bool drawCursor = false;
    int64_t originX = 0, originY = 0;  // the image's corner relative to the primary screen
    ScreenRect cursorClip;             // image pixels the cursor may cover
};
GrabPlan planScreen(bool windowOnly, const Options& settings, ScreenSource& screen);
GrabPlan planRect(int32_t left, int32_t top, int32_t width, int32_t height, const Options& settings,
                  ScreenSource& screen);

// Rows firstRow .. firstRow + rows - 1 of the plan's image into band (sized
// to them), the cursor (when the plan draws it) where it falls in them.
void grabRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows,
              const std::optional<CursorImage>& cursor, Image& band);
// The same rows, read in place where the screen allows it (no cursor to draw
// and every pixel on the screen): the first row's address, rows `stride`
// bytes apart, valid until the screen's next grab. Else grabbed into band.
// coloursOnly: the caller reads no fourth byte (ScreenSource::viewColours).
const uint8_t* viewRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows,
                        const std::optional<CursorImage>& cursor, Image& band, size_t& stride,
                        bool coloursOnly = false);
// Tells the screen which rows GrabRows will read next (see prefetchArea).
void prefetchRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows);
