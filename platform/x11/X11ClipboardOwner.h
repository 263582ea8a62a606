#pragma once
// Owns the X CLIPBOARD selection for one picture (PNG bytes) on a connection
// of its own and answers the programs that paste it, as the ICCCM asks:
// TARGETS, TIMESTAMP and image/png, the picture in INCR pieces when it is
// larger than one piece (a piece must fit in one request). Serving ends when
// another client takes the selection over, once transfers under way have
// finished (or have stalled for a few seconds).
//
// keepOnClipboardAfterExit() leaves such an owner behind in a process of its
// own, as xclip does, so that the picture can still be pasted after the
// command that took it has ended.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <xcb/xcb.h>

class X11ClipboardOwner {
public:
    // Connects to DISPLAY and takes the selection; raises
    // std::runtime_error saying why when it cannot.
    explicit X11ClipboardOwner(std::string png);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Answers requests until the selection has been taken over (or the
    // connection is lost).
    void serve();

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        size_t offset;
    };
    void takeSelection();
    void answer(const xcb_selection_request_event_t& request);
    // Sends the next piece of an INCR transfer once the requestor has read
    // the last (other property events are left alone).
    void sendNextPiece(const xcb_property_notify_event_t& notify);
    xcb_atom_t atom(const char* name);

    std::string png_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_timestamp_t since_ = 0;  // when the selection became ours
    size_t piece_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, timestamp_ = 0, incr_ = 0, imagePng_ = 0;
    std::vector<Transfer> transfers_;
    bool cleared_ = false;
};

// Forks a process that owns the clipboard with the picture and serves it
// until another program takes the clipboard over; it is detached from the
// caller's session and its standard streams. Returns once the process owns
// the selection, or raises std::runtime_error with why it could not.
void keepOnClipboardAfterExit(const std::string& png);
