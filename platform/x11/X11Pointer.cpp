#include "platform/x11/X11Pointer.h"

#include <cstdlib>
#include <xcb/xcb.h>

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
    sendQuery();
    if (!reply) return std::nullopt;
    const QPoint p{reply->root_x, reply->root_y};
    std::free(reply);
    return p;
}
