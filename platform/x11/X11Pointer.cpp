#include "platform/x11/X11Pointer.h"

#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

X11Pointer::X11Pointer() = default;

X11Pointer::~X11Pointer()
{
    if (c_) xcb_disconnect(c_);  // also right after a failed connect
}

void X11Pointer::connect()
{
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) root_ = it.data->root;
}

void X11Pointer::sendQuery()
{
    pending_ = xcb_query_pointer(c_, root_).sequence;
    xcb_flush(c_);
}

void X11Pointer::forget()
{
    if (pending_ && c_) xcb_discard_reply(c_, pending_);
    pending_ = 0;
}

std::optional<QPoint> X11Pointer::read()
{
    if (!c_) connect();
    if (xcb_connection_has_error(c_) || !root_) return std::nullopt;
    if (!pending_) sendQuery();  // the first read waits for its answer
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c_, xcb_query_pointer_cookie_t{pending_}, nullptr);
    pending_ = 0;
    // Reads driven by motion come after the move: a query kept ready would
    // answer with the place before it.
    if (watching_ != 1) sendQuery();
    if (!reply) return std::nullopt;
    const QPoint p{reply->root_x, reply->root_y};
    std::free(reply);
    return p;
}

bool X11Pointer::watchMotion()
{
    xcb_prefetch_extension_data(c_, &xcb_input_id);
    xcb_prefetch_extension_data(c_, &xcb_randr_id);
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c_, &xcb_input_id);
    if (!xi || !xi->present) return false;
    // 2.1 and later deliver raw motion even while another client holds a grab.
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr);
    const bool xi2 = version && version->major_version >= 2;
    std::free(version);
    if (!xi2) return false;
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION};
    xcb_generic_error_t* err = xcb_request_check(c_, xcb_input_xi_select_events_checked(c_, root_, 1, &mask.head));
    if (err) {
        std::free(err);
        return false;
    }
    // The root's size and the outputs: the rectangle is clamped to the primary screen.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &structure);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (randr && randr->present)
        xcb_randr_select_input(c_, root_,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    xcb_flush(c_);
    return true;
}

int X11Pointer::motionDescriptor()
{
    if (!c_) connect();
    if (xcb_connection_has_error(c_) || !root_) return -1;
    if (watching_ < 0) {
        forget();
        watching_ = watchMotion() ? 1 : 0;
    }
    return watching_ == 1 ? xcb_get_file_descriptor(c_) : -1;
}

bool X11Pointer::takeMotion()
{
    if (watching_ != 1 || xcb_connection_has_error(c_)) return false;
    bool moved = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        moved = true;  // nothing else is selected on this connection
        std::free(e);
    }
    return moved;
}
