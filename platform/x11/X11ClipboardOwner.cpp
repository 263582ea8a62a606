/*
 * Takes the X clipboard for one PNG and serves it from an event loop until another client takes
 * over. The constructor acquires the selection or throws; serve() then passes each request to
 * answer(), which either writes the data at once or records a transfer that sendNextPiece()
 * advances as the requestor deletes the property. The connection, the transfer list and the
 * cleared flag are the state they share. keepOnClipboardAfterExit() runs all this in a forked
 * child, which reports through a pipe whether it owns the selection before the parent returns.
 */
#include "platform/x11/X11ClipboardOwner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A stalled paste (its requestor gone) keeps a process whose selection is
// lost no longer than this.
constexpr int kStalledTransferMs = 5000;
// Pieces stay well below any server's request limit and small enough that
// a slow reader does not hold much at a time.
constexpr size_t kMaxPiece = 1 << 20;

// XCB hands out events and replies allocated with malloc, so they must go back through free, not
// delete.
struct EventFree {
    void operator()(void* e) const { std::free(e); }
};

}  // namespace

X11ClipboardOwner::X11ClipboardOwner(std::string png) : png_(std::move(png))
{
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here. XCB wants this even for a connection that failed to open.
    try {
        takeSelection();
    } catch (...) {
        xcb_disconnect(conn_);
        throw;
    }
}

void X11ClipboardOwner::takeSelection()
{
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("Cannot open the X display \"") + (name ? name : "") + "\"");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) throw std::runtime_error("The X display has no screen " + std::to_string(screenNumber));
    // The limit is counted in units of four bytes, and the request's header needs some of it. With
    // 65535 units that is 262140 bytes, which gives a piece of 261116; a larger limit is capped at
    // 1048576.
    const size_t maxRequest = size_t(xcb_get_maximum_request_length(conn_)) * 4;
    piece_ = std::min(kMaxPiece, maxRequest > 4096 ? maxRequest - 1024 : maxRequest / 2);

    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    timestamp_ = atom("TIMESTAMP");
    incr_ = atom("INCR");
    imagePng_ = atom("image/png");

    window_ = xcb_generate_id(conn_);
    // Without this mask the server would not report the property change below, and the wait for
    // its time would not end.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // The ICCCM wants a real time for taking a selection, not CurrentTime:
    // an empty append to our own window's property comes back with one.
    xcb_change_property(conn_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(conn_);
    // Other events that arrive first are dropped. A lost connection yields null and ends the loop,
    // which the check after it tells apart from success.
    while (std::unique_ptr<xcb_generic_event_t, EventFree> e{xcb_wait_for_event(conn_)}) {
        if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            since_ = reinterpret_cast<xcb_property_notify_event_t*>(e.get())->time;
            break;
        }
    }
    if (xcb_connection_has_error(conn_)) throw std::runtime_error("The X display closed the connection");
    xcb_set_selection_owner(conn_, window_, clipboard_, since_);
    // Taking a selection has no reply, and the server silently ignores a request with an outdated
    // time, so the owner is asked for to be sure.
    std::unique_ptr<xcb_get_selection_owner_reply_t, EventFree> owner{
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr)};
    if (!owner || owner->owner != window_) throw std::runtime_error("Another program kept the clipboard");
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    xcb_disconnect(conn_);
}

// Creates the atom when the server does not know it yet. Each call waits for a round trip.
xcb_atom_t X11ClipboardOwner::atom(const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, EventFree> reply{
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr)};
    if (!reply) throw std::runtime_error("The X display closed the connection");
    return reply->atom;
}

void X11ClipboardOwner::serve()
{
    const int fd = xcb_get_file_descriptor(conn_);
    for (;;) {
        // The queue is emptied before poll(): XCB may already have read events into its own
        // buffer, and the descriptor would not become readable for those.
        std::unique_ptr<xcb_generic_event_t, EventFree> e{xcb_poll_for_event(conn_)};
        if (!e) {
            if (xcb_connection_has_error(conn_)) return;
            xcb_flush(conn_);
            pollfd p{fd, POLLIN, 0};
            // Waits without limit while we own the selection. Once it is lost, 5000 ms without
            // anything to read ends the serving; each new event starts that time afresh.
            if (poll(&p, 1, cleared_ ? kStalledTransferMs : -1) == 0) return;
            continue;
        }
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        switch (e->response_type & 0x7F) {
            case XCB_SELECTION_CLEAR:
                if (reinterpret_cast<xcb_selection_clear_event_t*>(e.get())->selection == clipboard_) cleared_ = true;
                break;
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(e.get()));
                break;
            case XCB_PROPERTY_NOTIFY:
                sendNextPiece(*reinterpret_cast<xcb_property_notify_event_t*>(e.get()));
                break;
            default:
                break;  // errors of a requestor that went away, and the like
        }
        // Losing the selection stops new answers, but a requestor in the middle of a transfer
        // still gets the rest.
        if (cleared_ && transfers_.empty()) return;
    }
}

void X11ClipboardOwner::answer(const xcb_selection_request_event_t& request)
{
    // Obsolete clients name no property: the target's name then serves.
    xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    // A request stamped before we became owner was meant for the previous one. CurrentTime carries
    // no such information and is accepted.
    const bool ours =
        request.selection == clipboard_ && !cleared_ && (request.time == XCB_CURRENT_TIME || request.time >= since_);
    // Every request gets a notify event, also a refused one, whose property is None; a requestor
    // left without any would wait in vain.
    if (!ours) {
        property = XCB_ATOM_NONE;
    } else if (request.target == targets_) {
        const xcb_atom_t list[] = {targets_, timestamp_, imagePng_};
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 3, list);
    } else if (request.target == timestamp_) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &since_);
    } else if (request.target == imagePng_ && png_.size() <= piece_) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, imagePng_, 8,
                            uint32_t(png_.size()), png_.data());
    } else if (request.target == imagePng_) {
        // INCR: the requestor deletes the property to ask for each piece.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Selected before the notify goes out, so that the requestor's first deletion of the
        // property cannot be missed.
        xcb_change_window_attributes(conn_, request.requestor, XCB_CW_EVENT_MASK, &events);
        // INCR announces the size as a lower bound, so a value cut to 32 bits is still valid.
        const uint32_t size = uint32_t(std::min<size_t>(png_.size(), UINT32_MAX));
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
        transfers_.push_back({request.requestor, property, 0});
    } else {
        property = XCB_ATOM_NONE;  // a target we do not offer
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(conn_);
}

void X11ClipboardOwner::sendNextPiece(const xcb_property_notify_event_t& notify)
{
    // Our own writes to the property raise events too, with the state NewValue; answering those
    // would overwrite a piece not yet read.
    if (notify.state != XCB_PROPERTY_DELETE) return;
    for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
        if (t->requestor != notify.window || t->property != notify.atom) continue;
        // With pieces of 1048576 bytes, a picture of 2621440 goes out as 1048576, 1048576, 524288
        // and then 0. At the end the offset equals the size, which makes the remainder zero.
        const size_t size = std::min(piece_, png_.size() - t->offset);
        // The last, empty piece tells the requestor that the picture is whole.
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, t->requestor, t->property, imagePng_, 8, uint32_t(size),
                            png_.data() + t->offset);
        if (size == 0) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(conn_, t->requestor, XCB_CW_EVENT_MASK, &none);
            // Erasing invalidates the iterator, so the loop must not go on; the return below sees
            // to that.
            transfers_.erase(t);
        } else {
            t->offset += size;
        }
        xcb_flush(conn_);
        return;
    }
}

void keepOnClipboardAfterExit(const std::string& png)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Cannot put the image on the clipboard: ") + std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error(std::string("Cannot put the image on the clipboard: ") + std::strerror(errno));
    }
    if (child == 0) {
        // Detached: no terminal's hangup, no caller waiting on our streams,
        // none of the caller's other descriptors (its X connection) kept.
        setsid();
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
        // The report pipe moves to descriptor 3 so that one call can close everything from 4
        // upwards.
        dup2(report[1], 3);
        close_range(4, ~0U, 0);
        // The process may live long, and staying in the caller's directory would keep its file
        // system from being unmounted.
        if (chdir("/") != 0) _exit(1);
        std::string problem;
        try {
            X11ClipboardOwner owner(png);
            // Written only after the constructor has returned, so the parent never takes a failed
            // attempt for ownership.
            if (write(3, "K", 1) != 1) _exit(1);
            close(3);
            owner.serve();
        } catch (const std::exception& e) {
            problem = e.what();
            if (write(3, problem.data(), problem.size()) < 0) _exit(1);
        }
        // Leaves without the exit handlers and stream buffers copied from the parent, which are
        // the parent's to run and flush.
        _exit(problem.empty() ? 0 : 1);
    }
    // While the parent held a write end itself, read() could not report the end of the pipe when
    // the child dies.
    close(report[1]);
    std::string said;
    char buffer[512];
    // An error text may come in several reads, so it is gathered until the pipe ends. A lone K
    // stops the loop early.
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buffer, size_t(n));
        if (said == "K") break;  // owned: the child serves on
    }
    close(report[0]);
    if (said == "K") return;
    // Reached only when the child failed and is ending, so this wait is short and reaps it.
    waitpid(child, nullptr, 0);
    throw std::runtime_error("Cannot put the image on the clipboard: " +
                             (said.empty() ? std::string("the clipboard process ended") : said));
}
