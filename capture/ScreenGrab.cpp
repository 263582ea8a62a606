#include "capture/ScreenGrab.h"

#include "capture/CursorOverlay.h"
#include "capture/ImageFiles.h"

namespace {

// One image serves every capture of the process (captures run one at a
// time on the GUI thread): a fresh screen-sized buffer would cost more in
// page faults than the grab itself.
Image& CaptureImage()
{
    thread_local Image image;
    return image;
}

// Sizes the image to area's size (root coordinates) and copies into it the
// part of the root that lies inside both area and limit. Whatever is not
// copied, a grab the server refuses included, is white.
void CopyFromRoot(ScreenSource& screen, const ScreenRect& area, const ScreenRect& limit, Image& image)
{
    image.resizeUninitialised(area.width, area.height);
    const ScreenRect covered = Intersect(Intersect(area, limit), screen.rootRect());
    if (covered != area) image.fill(0, 0, image.width, image.height, Image::kWhite);
    if (covered.empty()) return;
    const int32_t dx = covered.left - area.left, dy = covered.top - area.top;
    if (!screen.copyArea(covered, image.row(dy) + size_t(dx) * 4, image.stride))
        image.fill(dx, dy, covered.width, covered.height, Image::kWhite);
}

// The cursor at its screen position (relative to the primary screen)
// minus its hotspot minus origin, drawn only inside clip.
void DrawCursorClipped(ScreenSource& screen, Image& image, int64_t originX, int64_t originY, const ScreenRect& clip)
{
    const auto cursor = screen.cursor();
    if (!cursor) return;
    const ScreenRect primary = screen.primaryScreen();
    const int64_t x = int64_t(cursor->x) - primary.left - cursor->xhot - originX;
    const int64_t y = int64_t(cursor->y) - primary.top - cursor->yhot - originY;
    BlendCursor(image, *cursor, Clamp32(x), Clamp32(y), clip);
}

}  // namespace

void GrabScreen(bool windowOnly, const Settings& settings, ScreenSource& screen, Image& image)
{
    const ScreenRect primary = screen.primaryScreen();
    ScreenRect area = primary, limit = primary;
    if (windowOnly) {
        // With no active window at all, the desktop stands in for it.
        area = screen.activeWindowFrame().value_or(primary);
        limit = screen.rootRect();
    } else if (settings.showTaskbar()) {
        // The work area's rows: panels along the top and bottom edges are
        // left out, while one along a side stays (the width is the screen's).
        const ScreenRect work = screen.workArea();
        area.top = work.top;
        area.height = work.height;
    }
    CopyFromRoot(screen, area, limit, image);
    // The image starts at the area's corner (a window's frame, or below a
    // top panel), not at the screen's: the cursor is placed relative to it.
    if (settings.drawCursor())
        DrawCursorClipped(screen, image, int64_t(area.left) - primary.left, int64_t(area.top) - primary.top,
                          {0, 0, image.width, image.height});
}

void GrabRect(int32_t left, int32_t top, int32_t width, int32_t height, const Settings& settings,
              ScreenSource& screen, Image& image)
{
    const ScreenRect primary = screen.primaryScreen();
    const ScreenRect area{Clamp32(int64_t(primary.left) + left), Clamp32(int64_t(primary.top) + top),
                          width, height};
    // Only the screen's part of the rectangle is read: the same pixels as
    // cutting it out of a whole-screen image, without grabbing the rest.
    CopyFromRoot(screen, area, primary, image);
    if (!settings.drawCursor()) return;
    const ScreenRect onScreen = Intersect({left, top, width, height}, {0, 0, primary.width, primary.height});
    if (onScreen.empty()) return;
    // The cursor is clipped by the screen, as if drawn before the cut.
    DrawCursorClipped(screen, image, left, top,
                      {onScreen.left - left, onScreen.top - top, onScreen.width, onScreen.height});
}

std::string SaveScreenBmp(bool windowOnly, const std::string& fileName, const Settings& settings,
                          ScreenSource& screen)
{
    Image& image = CaptureImage();
    GrabScreen(windowOnly, settings, screen, image);
    WriteBmpFile(image, fileName);
    return fileName;
}

std::string SaveScreenJpeg(bool windowOnly, const std::string& fileName, const Settings& settings,
                          ScreenSource& screen, int quality)
{
    Image& image = CaptureImage();
    GrabScreen(windowOnly, settings, screen, image);
    WriteJpegFile(image, quality, fileName);
    return fileName;
}

std::string SaveRectBmp(int32_t left, int32_t top, int32_t width, int32_t height,
                        const std::string& fileName, const Settings& settings, ScreenSource& screen)
{
    Image& image = CaptureImage();
    GrabRect(left, top, width, height, settings, screen, image);
    WriteBmpFile(image, fileName);
    return fileName;
}

std::string SaveRectJpeg(int32_t left, int32_t top, int32_t width, int32_t height,
                         const std::string& fileName, const Settings& settings, ScreenSource& screen, int quality)
{
    Image& image = CaptureImage();
    GrabRect(left, top, width, height, settings, screen, image);
    WriteJpegFile(image, quality, fileName);
    return fileName;
}
