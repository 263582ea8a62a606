#include "region/RingWindow.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/DisplaySystem.h"

namespace {

const QColor kRingColor(255, 0, 0);

}  // namespace

RingWindow::RingWindow(DisplaySystem& display, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      display_(display)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 16, 300, 300);
}

RingWindow::~RingWindow() = default;

void RingWindow::placeFrame(int32_t left, int32_t top, int32_t width, int32_t height)
{
    ScreenSource& screen = display_.screen();
    const ScreenRect primary = screen.primaryScreen();
    const ScreenRect desk = screen.rootRect();
    // The window is left-2, top-2, width+3, height+3. X windows cannot be
    // larger than 32767 pixels or start far off screen, so the window is cut to
    // the desktop plus a margin; the cut-off part of the ring is invisible anyway.
    const WideRect outer{int64_t{primary.left} + left - 2, int64_t{primary.top} + top - 2, int64_t{width} + 3,
                         int64_t{height} + 3};
    const WideRect window = outer.intersected(
        {int64_t{desk.left} - 8, int64_t{desk.top} - 8, int64_t{desk.width} + 16, int64_t{desk.height} + 16});
    if (window.empty()) {
        FrameRect = QRect();
        return;
    }
    // The ring: the outer rectangle minus (1, 1, width+2, height+2), as four strips.
    const WideRect strips[] = {
        {outer.x, outer.y, outer.w, 1},
        {outer.x, outer.y + outer.h - 1, outer.w, 1},
        {outer.x, outer.y, 1, outer.h},
        {outer.x + outer.w - 1, outer.y, 1, outer.h},
    };
    QRegion ring;
    for (const WideRect& s : strips) {
        const WideRect part = s.intersected(window);
        if (!part.empty()) ring += QRect(int(part.x - window.x), int(part.y - window.y), int(part.w), int(part.h));
    }

    const QRect geometry(int(window.x), int(window.y), int(window.w), int(window.h));
    WindowSystem& windows = display_.windows();
    if (geometry.size() != placed_.size()) needsPaint_ = true;
    if (geometry != placed_) {
        windows.placeWindow(*this, geometry, kRingColor.rgb() & 0xFFFFFF);
        placed_ = geometry;
    }
    FrameRect = QRect(0, 0, geometry.width(), geometry.height());
    if (ring != ring_) {
        windows.shapeWindow(*this, ring);
        ring_ = ring;
        needsPaint_ = true;
        ++shapeChanges_;
    }
    // Shape and stacking requests would otherwise wait in the output buffer
    // and the ring on screen lag behind by seconds.
    windows.flush();
}

void RingWindow::paintFrame()
{
    if (FrameRect.isEmpty() || !needsPaint_) return;
    needsPaint_ = false;
    update();
}

void RingWindow::showOnTop()
{
    if (FrameRect.isEmpty()) {
        hide();
        return;
    }
    WindowSystem& windows = display_.windows();
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        show();
        windows.watchCovered(*this);
        windows.onCovered(*this, [this] { emit covered(); });
    }
    if (windows.takeCovered(*this) || wasHidden) {
        raise();
        ++raises_;
    }
    windows.flush();
}

void RingWindow::paintEvent(QPaintEvent* event)
{
    // Also serves the window system's repaint requests, so an uncovered ring is
    // red again at once instead of waiting for the next change.
    QPainter p(this);
    p.fillRect(event->rect(), kRingColor);
}
