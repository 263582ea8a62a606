#include "capture/ScreenGrab.h"

#include "capture/BandedWriters.h"
#include "capture/CursorOverlay.h"
#include "capture/OutputFile.h"

namespace {

// The plan's rows firstRow .. firstRow + rows - 1, root pixels.
ScreenRect rowsArea(const GrabPlan& plan, int32_t firstRow, int32_t rows)
{
    return {plan.area.left, clamp32(int64_t(plan.area.top) + firstRow), plan.area.width, rows};
}

// The part of the root that lies inside both area and limit: what is read.
ScreenRect coveredArea(ScreenSource& screen, const ScreenRect& area, const ScreenRect& limit)
{
    return intersect(intersect(area, limit), screen.rootRect());
}

// Sizes the image to area's size (root coordinates) and copies into it the
// covered part. Whatever is not copied, a grab the server refuses included,
// is white.
void copyFromRoot(ScreenSource& screen, const ScreenRect& area, const ScreenRect& limit, Image& image)
{
    image.resizeUninitialised(area.width, area.height);
    const ScreenRect covered = coveredArea(screen, area, limit);
    if (covered != area) image.fill(0, 0, image.width, image.height, Image::kWhite);
    if (covered.empty()) return;
    const int32_t dx = covered.left - area.left, dy = covered.top - area.top;
    if (!screen.copyArea(covered, image.row(dy) + size_t(dx) * 4, image.stride))
        image.fill(dx, dy, covered.width, covered.height, Image::kWhite);
}

}  // namespace

GrabPlan planScreen(bool windowOnly, const Options& settings, ScreenSource& screen)
{
    // The window first: where the user picks it, its picture is the screen's.
    const std::optional<ScreenRect> window = windowOnly ? screen.activeWindowFrame() : std::nullopt;
    const ScreenRect primary = screen.primaryScreen();
    ScreenRect area = primary, limit = primary;
    if (windowOnly) {
        // With no active window at all, the desktop stands in for it.
        area = window.value_or(primary);
        limit = screen.rootRect();
    } else if (settings.showTaskbar) {
        // The work area's rows: panels along the top and bottom edges are
        // left out, while one along a side stays (the width is the screen's).
        const ScreenRect work = screen.workArea();
        area.top = work.top;
        area.height = work.height;
    }
    // The image starts at the area's corner (a window's frame, or below a
    // top panel), not at the screen's: the cursor is placed relative to it.
    return {area,
            limit,
            settings.drawCursor,
            int64_t(area.left) - primary.left,
            int64_t(area.top) - primary.top,
            {0, 0, area.width, area.height}};
}

GrabPlan planRect(int32_t left, int32_t top, int32_t width, int32_t height, const Options& settings,
                  ScreenSource& screen)
{
    const ScreenRect primary = screen.primaryScreen();
    GrabPlan plan;
    // Only the screen's part of the rectangle is read: the same pixels as
    // cutting it out of a whole-screen image, without grabbing the rest.
    plan.area = {clamp32(int64_t(primary.left) + left), clamp32(int64_t(primary.top) + top), width, height};
    plan.limit = primary;
    plan.originX = left;
    plan.originY = top;
    // The cursor is clipped by the screen, as if drawn before the cut.
    const ScreenRect onScreen = intersect({left, top, width, height}, {0, 0, primary.width, primary.height});
    plan.drawCursor = settings.drawCursor && !onScreen.empty();
    plan.cursorClip = {onScreen.left - left, onScreen.top - top, onScreen.width, onScreen.height};
    return plan;
}

void prefetchRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows)
{
    const ScreenRect covered = coveredArea(screen, rowsArea(plan, firstRow, rows), plan.limit);
    if (!covered.empty()) screen.prefetchArea(covered);
}

void grabRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows,
              const std::optional<CursorImage>& cursor, Image& band)
{
    copyFromRoot(screen, rowsArea(plan, firstRow, rows), plan.limit, band);
    if (!plan.drawCursor || !cursor) return;
    const ScreenRect primary = screen.primaryScreen();
    const int64_t x = int64_t(cursor->x) - primary.left - cursor->xhot - plan.originX;
    const int64_t y = int64_t(cursor->y) - primary.top - cursor->yhot - plan.originY - firstRow;
    const ScreenRect clip{plan.cursorClip.left, clamp32(int64_t(plan.cursorClip.top) - firstRow), plan.cursorClip.width,
                          plan.cursorClip.height};
    blendCursor(band, *cursor, clamp32(x), clamp32(y), clip);
}

const uint8_t* viewRows(const GrabPlan& plan, ScreenSource& screen, int32_t firstRow, int32_t rows,
                        const std::optional<CursorImage>& cursor, Image& band, size_t& stride, bool coloursOnly)
{
    if (!plan.drawCursor || !cursor) {
        const ScreenRect area = rowsArea(plan, firstRow, rows);
        if (coveredArea(screen, area, plan.limit) == area)
            if (const uint8_t* pixels = coloursOnly ? screen.viewColours(area, stride) : screen.viewArea(area, stride))
                return pixels;
    }
    grabRows(plan, screen, firstRow, rows, cursor, band);
    stride = band.stride;
    return band.row(0);
}

namespace {

// The whole plan into one image.
void grabWhole(const GrabPlan& plan, ScreenSource& screen, Image& image)
{
    grabRows(plan, screen, 0, plan.area.height, plan.drawCursor ? screen.cursor() : std::nullopt, image);
}

}  // namespace

void grabScreen(bool windowOnly, const Options& settings, ScreenSource& screen, Image& image)
{
    screen.startCapture(settings.drawCursor);
    grabWhole(planScreen(windowOnly, settings, screen), screen, image);
}

void grabRect(int32_t left, int32_t top, int32_t width, int32_t height, const Options& settings, ScreenSource& screen,
              Image& image)
{
    screen.startCapture(settings.drawCursor);
    grabWhole(planRect(left, top, width, height, settings, screen), screen, image);
}

namespace {

// A capture straight into its file, in bands (capture/BandedWriters).
std::string saveBanded(const GrabPlan& plan, bool bitmap, int quality, const std::string& fileName,
                       ScreenSource& screen, Image* keep)
{
    writeBandedFile(
        plan, bitmap, quality, screen, [&] { return OutputFile(fileName); },
        keep ? keepPicture(plan, *keep) : BandTap());
    return fileName;
}

}  // namespace

std::string saveScreenBmp(bool windowOnly, const std::string& fileName, const Options& settings, ScreenSource& screen,
                          Image* keep)
{
    screen.startCapture(settings.drawCursor);
    return saveBanded(planScreen(windowOnly, settings, screen), true, 0, fileName, screen, keep);
}

std::string saveScreenJpeg(bool windowOnly, const std::string& fileName, const Options& settings, ScreenSource& screen,
                           int quality, Image* keep)
{
    screen.startCapture(settings.drawCursor);
    return saveBanded(planScreen(windowOnly, settings, screen), false, quality, fileName, screen, keep);
}

std::string saveRectBmp(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& fileName,
                        const Options& settings, ScreenSource& screen, Image* keep)
{
    screen.startCapture(settings.drawCursor);
    return saveBanded(planRect(left, top, width, height, settings, screen), true, 0, fileName, screen, keep);
}

std::string saveRectJpeg(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& fileName,
                         const Options& settings, ScreenSource& screen, int quality, Image* keep)
{
    screen.startCapture(settings.drawCursor);
    return saveBanded(planRect(left, top, width, height, settings, screen), false, quality, fileName, screen, keep);
}
