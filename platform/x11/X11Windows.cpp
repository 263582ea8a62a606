/*
 * Sends raw XCB requests for the native windows of Qt widgets, with state kept in maps keyed by X
 * window id. watchCovered enters a window in covered_; from then on the native event filter
 * updates the entry from visibility events and runs the callback that onCovered stored, while
 * takeCovered reads and clears it. Placing and shaping merely queue requests, so a caller ends a
 * batch with flush. Without an X connection c_ is null and no request is sent.
 */
#include "platform/x11/X11Windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

// Blocks for a round trip. The 0 lets the server create an unknown name, so XCB_ATOM_NONE means
// that the request itself failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The window manager reads _NET_WM_STATE when a window is mapped and may
// drop it when the window is withdrawn, so it is set on the unmapped window
// before each showing. Qt keeps the states it finds there when it adds its own.
void markOffTaskbar(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    // The replace below overwrites the whole property, so the atoms already there are read first
    // and carried over.
    if (auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
            const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            atoms.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t a = atom(c, name);
        // Skipping atoms already present keeps repeated showings from growing the list: one other
        // atom becomes three entries at the first show and stays at three.
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
}

class OffTaskbar : public QObject {
public:
    // The window is the parent, so the filter is deleted with it.
    OffTaskbar(xcb_connection_t* c, QWidget& window) : QObject(&window), c_(c) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window is mapped.
        if (event->type() == QEvent::Show) markOffTaskbar(c_, xcb_window_t(static_cast<QWidget*>(watched)->winId()));
        return false;
    }

private:
    xcb_connection_t* c_;
};

}  // namespace

X11Windows::X11Windows()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    c_ = x11 ? x11->connection() : nullptr;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Windows::~X11Windows()
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11Windows::placeWindow(QWidget& window, const QRect& pixels, unsigned fillRgb)
{
    if (!c_) return;
    const auto id = xcb_window_t(window.winId());
    // The server fills the window itself wherever Qt's painting (in scaled
    // units) does not reach, and at once on every exposure.
    auto filled = filled_.find(id);
    // Sent again only for a new id or colour: a second call with 0xFF0000 just moves the window.
    if (filled == filled_.end() || filled->second != fillRgb) {
        const uint32_t pixel = fillRgb;  // a 24-bit TrueColor pixel
        xcb_change_window_attributes(c_, id, XCB_CW_BACK_PIXEL, &pixel);
        filled_[id] = fillRgb;
    }
    // The values must follow the order of the mask bits. An x of -8 becomes 0xFFFFFFF8, whose low
    // 16 bits the server reads as -8.
    const uint32_t values[] = {uint32_t(pixels.x()), uint32_t(pixels.y()), uint32_t(pixels.width()),
                               uint32_t(pixels.height())};
    xcb_configure_window(
        c_, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

// The rectangles count from the window's own corner and replace its former shape; an empty region
// leaves nothing visible.
void X11Windows::shapeWindow(QWidget& window, const QRegion& pixels)
{
    if (!c_) return;
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : pixels)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, uint32_t(rects.size()), rects.data());
}

// Asks the X server to tell when another window covers part of the window,
// on top of the events Qt itself selected for it.
void X11Windows::watchCovered(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    if (!c_ || covered_.count(id)) return;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, id), nullptr);
    if (!attrs) return;
    // The mask replaces the connection's whole selection for this window, so visibility alone
    // would cut off Qt's input and expose events.
    const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attrs);
    xcb_change_window_attributes(c_, id, XCB_CW_EVENT_MASK, &mask);
    // Entered last, so that after a failed query a later call tries again.
    covered_[id] = false;
}

bool X11Windows::takeCovered(QWidget& window)
{
    auto it = covered_.find(uint32_t(window.winId()));
    if (it == covered_.end()) return false;
    // A window that simply stays covered causes no new event, so a second call gives false.
    return std::exchange(it->second, false);
}

void X11Windows::onCovered(QWidget& window, std::function<void()> covered)
{
    onCovered_[uint32_t(window.winId())] = std::move(covered);
}

bool X11Windows::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || covered_.empty()) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    auto* visibility = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
    auto it = covered_.find(visibility->window);
    if (it == covered_.end()) return false;
    // Partly and fully covered both count; an uncovered window clears a flag not yet taken.
    it->second = visibility->state != XCB_VISIBILITY_UNOBSCURED;
    const auto call = onCovered_.find(visibility->window);
    // The flag is set before the call, so the callback can already use takeCovered.
    if (it->second && call != onCovered_.end() && call->second) call->second();
    return false;
}

void X11Windows::flush()
{
    if (c_) xcb_flush(c_);
}

void X11Windows::keepOffTaskbar(QWidget& window)
{
    if (c_) window.installEventFilter(new OffTaskbar(c_, window));
}
