#include "platform/wayland/WaylandScreen.h"

#include "platform/wayland/SwayIpc.h"

WaylandScreen::WaylandScreen(std::unique_ptr<ScreenshotTaker> taker, FocusedWindow focused, SizeHint hint)
    : taker_(std::move(taker)), focused_(std::move(focused)), hint_(std::move(hint))
{
}

void WaylandScreen::startCapture(bool withCursor)
{
    withCursor_ = withCursor;
    // Taken when the capture first asks, so that a window capture that lets
    // the user pick the window takes only that picture.
    due_ = true;
}

ScreenRect WaylandScreen::pictureRect()
{
    if (due_ || (!held_ && !hint_)) {
        due_ = false;
        held_ = false;  // a failed take leaves no stale picture behind
        taker_->take(false, withCursor_, picture_);
        held_ = true;
    }
    if (!held_) return hint_().value_or(ScreenRect{});
    return {0, 0, picture_.width, picture_.height};
}

ScreenRect WaylandScreen::rootRect()
{
    return pictureRect();
}

ScreenRect WaylandScreen::primaryScreen()
{
    return pictureRect();
}

ScreenRect WaylandScreen::workArea()
{
    return pictureRect();
}

std::optional<ScreenRect> WaylandScreen::activeWindowFrame()
{
    if (focused_) {
        const ScreenRect screen = pictureRect();
        const std::optional<ScreenRect> frame = focused_(screen);
        if (frame && !intersect(*frame, screen).empty()) return frame;
        return std::nullopt;
    }
    if (!taker_->canPickWindow()) return std::nullopt;
    due_ = false;
    held_ = false;
    taker_->take(true, withCursor_, picture_);
    held_ = true;
    return ScreenRect{0, 0, picture_.width, picture_.height};
}

std::vector<ScreenRect> WaylandScreen::windowFrames()
{
    // Only a compositor that tells the focused window (sway) lists the others.
    if (!focused_) return {};
    return swayVisibleWindows(swaySocketPath(), pictureRect());
}

bool WaylandScreen::copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride)
{
    const ScreenRect picture = pictureRect();
    if (!held_ || intersect(source, picture) != source) return false;
    picture_.copyBgrx(source, dst, dstStride);
    return true;
}
