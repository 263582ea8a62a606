#include "region/FlashingWnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/PrimaryScreen.h"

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

// Places and shapes the native window in the X server's pixels. Qt would
// take logical units and scale them, which cannot express a one-pixel ring
// at an odd pixel once the widgets are scaled.
void placeNative(xcb_connection_t* c, xcb_window_t window, const QRect& geometry) {
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                               uint32_t(geometry.height())};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

void shapeNative(xcb_connection_t* c, xcb_window_t window, const QRegion& ring) {
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : ring)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         uint32_t(rects.size()), rects.data());
}

// The server fills the window red itself wherever Qt's painting (in scaled
// units) does not reach, and at once on every exposure.
void paintBackgroundRed(xcb_connection_t* c, xcb_window_t window) {
    const uint32_t red = 0xFF0000;  // a 24-bit TrueColor pixel
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &red);
}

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
    const ScreenRect primary = PrimaryScreenPixels();
    const ScreenRect desk = DesktopPixels();
    // The window is left-2, top-2, width+3, height+3. X windows cannot be
    // larger than 32767 pixels or start far off screen, so the window is cut to
    // the desktop plus a margin; the cut-off part of the ring is invisible anyway.
    const Span outer{int64_t{primary.left} + left - 2, int64_t{primary.top} + top - 2, int64_t{width} + 3,
                     int64_t{height} + 3};
    const Span window =
        outer.intersected({int64_t{desk.left} - 8, int64_t{desk.top} - 8, int64_t{desk.width} + 16, int64_t{desk.height} + 16});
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
    xcb_connection_t* c = xConnection();
    if (geometry.size() != placed_.size()) needsPaint_ = true;
    if (geometry != placed_) {
        if (c) {
            const auto native = xcb_window_t(winId());
            if (!placed_.isValid()) paintBackgroundRed(c, native);
            placeNative(c, native, geometry);
        } else {
            setGeometry(geometry);
        }
        placed_ = geometry;
    }
    FrameRect = QRect(0, 0, geometry.width(), geometry.height());
    if (ring != ring_) {
        if (c)
            shapeNative(c, xcb_window_t(winId()), ring);
        else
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
    p.fillRect(event->rect(), kRingColor);
}
