#include "region/FlashingWnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <xcb/xcb.h>

namespace {

const QColor kRingColor(255, 0, 0);

xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;  // none offscreen
}

// Qt leaves shape and stacking requests in the XCB output buffer; without a
// flush the ring on screen would lag behind by seconds.
void flushX() {
    if (xcb_connection_t* c = xConnection()) xcb_flush(c);
}

// A rectangle in 64-bit coordinates, so that huge rectangle texts cannot wrap.
struct Span {
    int64_t x, y, w, h;
    Span intersected(const Span& o) const {
        const int64_t l = std::max(x, o.x), t = std::max(y, o.y);
        const int64_t r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
        return {l, t, std::max<int64_t>(0, r - l), std::max<int64_t>(0, b - t)};
    }
    bool empty() const { return w <= 0 || h <= 0; }
};

}  // namespace

TFlashingWnd::TFlashingWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 16, 300, 300);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TFlashingWnd::~TFlashingWnd() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Ask the X server to tell when another window covers part of the ring, on
// top of the events Qt itself selected for the window.
void TFlashingWnd::watchVisibility() {
    xcb_connection_t* c = xConnection();
    if (!c || watched_ == winId()) return;
    watched_ = winId();
    const auto window = xcb_window_t(watched_);
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs) return;
    const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attrs);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

bool TFlashingWnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !watched_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    auto* visibility = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
    if (visibility->window == xcb_window_t(watched_))
        covered_ = visibility->state != XCB_VISIBILITY_UNOBSCURED;
    return false;
}

void TFlashingWnd::PlaceFrame(int32_t left, int32_t top, int32_t width, int32_t height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QRect desk = screen ? screen->virtualGeometry() : QRect(0, 0, 1, 1);
    // The window is left-2, top-2, width+3, height+3. X windows cannot be
    // larger than 32767 pixels or start far off screen, so the window is cut to
    // the desktop plus a margin; the cut-off part of the ring is invisible anyway.
    const Span outer{int64_t{origin.x()} + left - 2, int64_t{origin.y()} + top - 2, int64_t{width} + 3,
                     int64_t{height} + 3};
    const Span window = outer.intersected({desk.x() - 8, desk.y() - 8, desk.width() + 16, desk.height() + 16});
    if (window.empty()) {
        FrameRect = QRect();
        return;
    }
    // The ring: the outer rectangle minus (1, 1, width+2, height+2), as four strips.
    const Span strips[] = {
        {outer.x, outer.y, outer.w, 1},
        {outer.x, outer.y + outer.h - 1, outer.w, 1},
        {outer.x, outer.y, 1, outer.h},
        {outer.x + outer.w - 1, outer.y, 1, outer.h},
    };
    QRegion ring;
    for (const Span& s : strips) {
        const Span part = s.intersected(window);
        if (!part.empty())
            ring += QRect(int(part.x - window.x), int(part.y - window.y), int(part.w), int(part.h));
    }

    const QRect geometry(int(window.x), int(window.y), int(window.w), int(window.h));
    if (geometry.size() != placed_.size()) needsPaint_ = true;
    if (geometry != placed_) {
        setGeometry(geometry);
        placed_ = geometry;
    }
    FrameRect = QRect(0, 0, geometry.width(), geometry.height());
    if (ring != ring_) {
        setMask(ring);
        ring_ = ring;
        needsPaint_ = true;
        ++shapeChanges_;
    }
    flushX();
}

void TFlashingWnd::PaintFrame() {
    if (FrameRect.isEmpty() || !needsPaint_) return;
    needsPaint_ = false;
    update();
}

void TFlashingWnd::ShowOnTop() {
    if (FrameRect.isEmpty()) {
        hide();
        return;
    }
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        show();
        watchVisibility();
    }
    if (wasHidden || covered_) {
        raise();
        covered_ = false;
        ++raises_;
    }
    flushX();
}

void TFlashingWnd::paintEvent(QPaintEvent* event) {
    // Also serves the window system's repaint requests, so an uncovered ring is
    // red again at once instead of waiting for the next change.
    QPainter p(this);
    p.fillRect(event->rect().intersected(FrameRect), kRingColor);
}
