#pragma once
// The state of picking a region on the frozen desktop, free of any window:
// a drag spans a rectangle, a click without a drag picks the top-most window
// under the point, arrow keys move the selection by one pixel and Shift with
// them resizes it. Everything is in screen pixels and stays inside the
// desktop. The selection screen feeds it input and draws what it holds.

#include <optional>
#include <vector>

#include "platform/ScreenGeometry.h"

class RegionSelection {
public:
    enum class Arrow { Left, Right, Up, Down };

    // `windows`: the windows' frames in stacking order, bottom first.
    RegionSelection(const ScreenRect& desktop, std::vector<ScreenRect> windows);

    // A pointer that moves less than this many pixels from the press, in
    // either direction, still counts as a click (hands shake).
    static constexpr int kClickSlop = 3;

    void press(ScreenPoint at);
    void move(ScreenPoint at);
    void release(ScreenPoint at);
    // Arrows move the selection by one pixel; with `resize` they move its
    // right or bottom edge instead (never below one pixel).
    void arrow(Arrow key, bool resize);

    bool dragging() const { return pressed_ && moved_; }
    // The chosen rectangle so far; none before the first drag or pick.
    const std::optional<ScreenRect>& selection() const { return selection_; }
    // The top-most window under the pointer while no button is held (for
    // its outline), clipped to the desktop.
    const std::optional<ScreenRect>& hovered() const { return hovered_; }
    // The pointer's last position, inside the desktop.
    ScreenPoint pointer() const { return pointer_; }
    const ScreenRect& desktop() const { return desktop_; }

    // The top-most window holding the point, clipped to the desktop.
    std::optional<ScreenRect> windowAt(ScreenPoint at) const;

private:
    ScreenPoint clampPoint(ScreenPoint p) const;
    void spanTo(ScreenPoint at);

    ScreenRect desktop_;
    std::vector<ScreenRect> windows_;
    std::optional<ScreenRect> selection_;
    std::optional<ScreenRect> hovered_;
    ScreenPoint start_, pointer_;
    bool pressed_ = false;
    bool moved_ = false;
};
