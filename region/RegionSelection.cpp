/*
 * Tracks one press from button down to release and decides whether it was a click or a drag.
 * Points are clamped to the desktop before use, so spans and window lookups stay inside it. A drag
 * rewrites the selection on every move, while a click sets it only on release. Between presses,
 * moves update just the hovered window.
 */
#include "region/RegionSelection.h"

#include <algorithm>
#include <cstdlib>

RegionSelection::RegionSelection(const ScreenRect& desktop, std::vector<ScreenRect> windows)
    : desktop_(desktop), windows_(std::move(windows))
{
}

ScreenPoint RegionSelection::clampPoint(ScreenPoint p) const
{
    // max after min: an empty desktop pins every point to its corner.
    return {int32_t(std::max<int64_t>(desktop_.left, std::min<int64_t>(p.x, desktop_.right() - 1))),
            int32_t(std::max<int64_t>(desktop_.top, std::min<int64_t>(p.y, desktop_.bottom() - 1)))};
}

std::optional<ScreenRect> RegionSelection::windowAt(ScreenPoint at) const
{
    // Windows are stored bottom first, so the search runs backwards and the first hit is the
    // top-most.
    for (auto w = windows_.rbegin(); w != windows_.rend(); ++w) {
        if (at.x < w->left || at.y < w->top || at.x >= w->right() || at.y >= w->bottom()) continue;
        const ScreenRect visible = intersect(*w, desktop_);
        if (visible.empty()) continue;
        return visible;
    }
    return std::nullopt;
}

void RegionSelection::press(ScreenPoint at)
{
    start_ = pointer_ = clampPoint(at);
    pressed_ = true;
    moved_ = false;
    // The outline stays off until the first move after the release.
    hovered_.reset();
}

void RegionSelection::move(ScreenPoint at)
{
    pointer_ = clampPoint(at);
    if (!pressed_) {
        hovered_ = windowAt(pointer_);
        return;
    }
    // Pressed at (100, 100), a move to (102, 101) is still a click; (103, 100) starts a drag. Once
    // started, it stays a drag even if the pointer returns.
    if (!moved_ && std::abs(pointer_.x - start_.x) < kClickSlop && std::abs(pointer_.y - start_.y) < kClickSlop) return;
    moved_ = true;
    spanTo(pointer_);
}

void RegionSelection::release(ScreenPoint at)
{
    if (!pressed_) return;
    pointer_ = clampPoint(at);
    // A click picks by the pressed point, not the released one; where no window lies there, the
    // earlier selection stays.
    if (moved_)
        spanTo(pointer_);
    else if (const auto window = windowAt(start_))
        selection_ = window;
    pressed_ = moved_ = false;
}

// The pixels from the one pressed to the one under the pointer, both
// included (so a drag reaches the desktop's last column), whichever way the
// drag goes.
void RegionSelection::spanTo(ScreenPoint at)
{
    // Dragging from x = 14 back to x = 10 gives left 10 and width 5.
    selection_ = ScreenRect{std::min(start_.x, at.x), std::min(start_.y, at.y), std::abs(at.x - start_.x) + 1,
                            std::abs(at.y - start_.y) + 1};
}

void RegionSelection::arrow(Arrow key, bool resize)
{
    if (!selection_ || pressed_) return;
    ScreenRect& s = *selection_;
    const int dx = key == Arrow::Left ? -1 : key == Arrow::Right ? 1 : 0;
    const int dy = key == Arrow::Up ? -1 : key == Arrow::Down ? 1 : 0;
    if (resize) {
        // With the desktop's right edge at 1920 and left at 1900, the width stops growing at 20.
        s.width = int32_t(std::max<int64_t>(1, std::min<int64_t>(int64_t(s.width) + dx, desktop_.right() - s.left)));
        s.height = int32_t(std::max<int64_t>(1, std::min<int64_t>(int64_t(s.height) + dy, desktop_.bottom() - s.top)));
    } else {
        // Moving keeps the size: a width of 300 with the right edge at 1920 stops left at 1620.
        // The sums are 64-bit so they cannot overflow before clamping.
        s.left = int32_t(
            std::max<int64_t>(desktop_.left, std::min<int64_t>(int64_t(s.left) + dx, desktop_.right() - s.width)));
        s.top = int32_t(
            std::max<int64_t>(desktop_.top, std::min<int64_t>(int64_t(s.top) + dy, desktop_.bottom() - s.height)));
    }
}
