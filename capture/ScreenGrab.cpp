#include "capture/ScreenGrab.h"

#include <algorithm>
#include <limits>

#include "capture/CursorOverlay.h"
#include "capture/ImageFiles.h"
#include "platform/X11Screen.h"

namespace {

// One image serves every capture of the process (captures run one at a
// time on the GUI thread): a fresh screen-sized buffer would cost more in
// page faults than the grab itself.
Image& CaptureImage()
{
    thread_local Image image;
    return image;
}

int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Sizes the image to area's size (root coordinates) and copies into it the
// part of the root that lies inside both area and limit. Whatever is not
// copied, a grab the server refuses included, is white.
void CopyFromRoot(X11Screen& x11, const ScreenRect& area, const ScreenRect& limit, Image& image)
{
    image.resizeUninitialised(area.width, area.height);
    const ScreenRect covered = Intersect(Intersect(area, limit), x11.rootRect());
    if (covered != area) image.fill(0, 0, image.width, image.height, Image::kWhite);
    if (covered.empty()) return;
    const int32_t dx = covered.left - area.left, dy = covered.top - area.top;
    if (!x11.copyRootArea(covered, image.row(dy) + size_t(dx) * 4, image.stride))
        image.fill(dx, dy, covered.width, covered.height, Image::kWhite);
}

// The cursor at its screen position (relative to the primary screen)
// minus its hotspot minus origin, drawn only inside clip.
void DrawCursorClipped(X11Screen& x11, Image& image, int64_t originX, int64_t originY, const ScreenRect& clip)
{
    const auto cursor = x11.cursor();
    if (!cursor) return;
    const ScreenRect primary = x11.primaryScreen();
    const int64_t x = int64_t(cursor->x) - primary.left - cursor->xhot - originX;
    const int64_t y = int64_t(cursor->y) - primary.top - cursor->yhot - originY;
    BlendCursor(image, *cursor, Clamp32(x), Clamp32(y), clip);
}

}  // namespace

void DrawCursor(Image& image, int32_t originX, int32_t originY)
{
    DrawCursorClipped(X11Screen::instance(), image, originX, originY, {0, 0, image.width, image.height});
}

void GrabScreen(bool windowOnly, const Settings& settings, Image& image)
{
    X11Screen& x11 = X11Screen::instance();
    const ScreenRect primary = x11.primaryScreen();
    ScreenRect area = primary, limit = primary;
    if (windowOnly) {
        // With no active window at all, the desktop stands in for it.
        area = x11.activeWindowFrame().value_or(primary);
        limit = x11.rootRect();
    } else if (settings.showTaskbar()) {
        // The work area's rows: panels along the top and bottom edges are
        // left out, while one along a side stays (the width is the screen's).
        const ScreenRect work = x11.workArea();
        area.top = work.top;
        area.height = work.height;
    }
    CopyFromRoot(x11, area, limit, image);
    // The image starts at the area's corner (a window's frame, or below a
    // top panel), not at the screen's: the cursor is placed relative to it.
    if (settings.drawCursor())
        DrawCursorClipped(x11, image, int64_t(area.left) - primary.left, int64_t(area.top) - primary.top,
                          {0, 0, image.width, image.height});
}

void GrabRect(int32_t left, int32_t top, int32_t width, int32_t height, const Settings& settings,
              Image& image)
{
    X11Screen& x11 = X11Screen::instance();
    const ScreenRect primary = x11.primaryScreen();
    const ScreenRect area{Clamp32(int64_t(primary.left) + left), Clamp32(int64_t(primary.top) + top),
                          width, height};
    // Only the screen's part of the rectangle is read: the same pixels as
    // cutting it out of a whole-screen image, without grabbing the rest.
    CopyFromRoot(x11, area, primary, image);
    if (!settings.drawCursor()) return;
    const ScreenRect onScreen = Intersect({left, top, width, height}, {0, 0, primary.width, primary.height});
    if (onScreen.empty()) return;
    // The cursor is clipped by the screen, as if drawn before the cut.
    DrawCursorClipped(x11, image, left, top,
                      {onScreen.left - left, onScreen.top - top, onScreen.width, onScreen.height});
}

std::string SaveScreenBmp(bool windowOnly, const std::string& fileName, const Settings& settings)
{
    Image& image = CaptureImage();
    GrabScreen(windowOnly, settings, image);
    WriteBmpFile(image, fileName);
    return fileName;
}

std::string SaveScreenJpeg(bool windowOnly, const std::string& fileName, const Settings& settings)
{
    Image& image = CaptureImage();
    GrabScreen(windowOnly, settings, image);
    WriteJpegFile(image, JpegQuality, fileName);
    return fileName;
}

std::string SaveRectBmp(int32_t left, int32_t top, int32_t width, int32_t height,
                        const std::string& fileName, const Settings& settings)
{
    Image& image = CaptureImage();
    GrabRect(left, top, width, height, settings, image);
    WriteBmpFile(image, fileName);
    return fileName;
}

std::string SaveRectJpeg(int32_t left, int32_t top, int32_t width, int32_t height,
                         const std::string& fileName, const Settings& settings)
{
    Image& image = CaptureImage();
    GrabRect(left, top, width, height, settings, image);
    WriteJpegFile(image, JpegQuality, fileName);
    return fileName;
}
