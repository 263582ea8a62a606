/*
 * Finds the root window of the display's default screen, then answers each read with the reply to
 * a query sent earlier.
 */
#include "region/PointerReader.h"

#include <xcb/xcb.h>

#include <cstdlib>

PointerReader::PointerReader() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Screens count from 0, so screen 1 takes one step; if none is left, root_ stays 0 and read()
    // returns nothing.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) root_ = it.data->root;
}

PointerReader::~PointerReader() {
    if (c_) xcb_disconnect(c_);  // also right after a failed connect
}

void PointerReader::sendQuery() {
    pending_ = xcb_query_pointer(c_, root_).sequence;
    xcb_flush(c_);
}

void PointerReader::forget() {
    if (pending_ && c_) xcb_discard_reply(c_, pending_);
    pending_ = 0;
}

std::optional<PointerReader::Position> PointerReader::read() {
    if (xcb_connection_has_error(c_) || !root_) return std::nullopt;
    if (!pending_) sendQuery();  // the first read waits for its answer
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c_, xcb_query_pointer_cookie_t{pending_}, nullptr);
    // Sent before the reply is checked, so a failed query still leaves the next one pending.
    sendQuery();
    if (!reply) return std::nullopt;
    const Position p{reply->root_x, reply->root_y};
    std::free(reply);
    return p;
}
