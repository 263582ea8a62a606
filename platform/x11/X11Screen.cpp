#include "platform/x11/X11Screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <utility>
#include <vector>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for a reply; an X error gives an empty reply.
template <class T, class Cookie, class Fn>
Reply<T> get(xcb_connection_t* c, Fn replyFn, Cookie cookie)
{
    xcb_generic_error_t* err = nullptr;
    Reply<T> r(replyFn(c, cookie, &err));
    std::free(err);
    return r;
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    auto r = get<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookie);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool hasExtension(xcb_connection_t* c, xcb_extension_t* ext)
{
    const xcb_query_extension_reply_t* d = xcb_get_extension_data(c, ext);
    return d && d->present;
}

// The window manager's frame of a client: the client's ancestor that is a
// child of the root, as the root sees it. None when the window is gone.
std::optional<ScreenRect> frameOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    for (int depth = 0; depth < 64 && w != root; ++depth) {
        auto tree = get<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, w));
        if (!tree) return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_NONE) break;
        w = tree->parent;
    }
    auto g = get<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, xcb_get_geometry(c, w));
    if (!g) return std::nullopt;
    // A child of the root: x and y are its outer corner in root coordinates,
    // width and height exclude the border on each side.
    return ScreenRect{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
}

}  // namespace

struct X11Screen::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t root_window = XCB_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE, netWorkArea = XCB_ATOM_NONE, netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    bool randr = false, xfixes = false, shm = false;
    bool randrMonitors = false;  // RandR 1.5 or later
    uint8_t randrEvents = 0;     // RandR's first event code

    // The root's and the primary output's rectangles, asked once and again
    // only after the server reported a change: the tracking tick asks for
    // them every 10 ms, and each fresh answer is several round trips.
    std::optional<ScreenRect> root, primary;

    // Drops the kept rectangles when the server reported a change of the
    // screen layout since the last look. Never waits.
    void noteLayoutChanges()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY || (randr && type >= randrEvents && type < randrEvents + 2)) {
                root.reset();
                primary.reset();
            }
            std::free(e);
        }
    }

    // The MIT-SHM segment the server writes grabbed pixels into. It grows to
    // the largest grab seen and is kept: its pages are touched only once.
    xcb_shm_seg_t seg = 0;
    uint8_t* shmAddr = nullptr;
    size_t shmSize = 0;

    // A grab asked for ahead of its copyArea (prefetchArea), into the segment
    // at aheadOffset; the last grab handed out lies at lastOffset. The two
    // alternate between the segment's halves where a grab fits in one, so
    // the grab ahead never overwrites a view still being read.
    std::optional<ScreenRect> ahead;
    xcb_shm_get_image_cookie_t aheadCookie{};
    size_t aheadOffset = 0, lastOffset = 0;

    xcb_shm_get_image_cookie_t askShm(const ScreenRect& r, size_t offset)
    {
        return xcb_shm_get_image(conn, root_window, int16_t(r.left), int16_t(r.top), uint16_t(r.width),
                                 uint16_t(r.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, uint32_t(offset));
    }

    // Where a grab of `bytes` goes that must leave the last one alone: the
    // other half; none when it does not fit in one.
    std::optional<size_t> freeOffset(size_t bytes) const
    {
        const size_t half = shmSize / 2;
        if (bytes > half) return std::nullopt;
        return lastOffset == 0 ? half : 0;
    }

    // The server handles a client's requests in order, so a grab asked for
    // after this one cannot be overwritten by it; its reply is just dropped.
    void dropAhead()
    {
        if (ahead) xcb_discard_reply(conn, aheadCookie.sequence);
        ahead.reset();
    }

    ~Impl()
    {
        releaseSegment();
        if (conn) xcb_disconnect(conn);
    }

    void releaseSegment()
    {
        dropAhead();
        if (!shmAddr) return;
        xcb_shm_detach(conn, seg);
        xcb_flush(conn);
        shmdt(shmAddr);
        shmAddr = nullptr;
        shmSize = 0;
        lastOffset = 0;
    }

    // A segment of at least size bytes, or false when shared memory cannot
    // be used with this server (then grabs go through GetImage for good).
    bool ensureSegment(size_t size)
    {
        if (!shm) return false;
        if (shmAddr && shmSize >= size) return true;
        releaseSegment();
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) return shm = false;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return shm = false;
        }
        seg = xcb_generate_id(conn);
        xcb_generic_error_t* err = xcb_request_check(conn, xcb_shm_attach_checked(conn, seg, uint32_t(id), 0));
        // Marked for removal now: it goes away with the last user, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (err) {  // e.g. a display on another machine
            std::free(err);
            shmdt(addr);
            return shm = false;
        }
        shmAddr = static_cast<uint8_t*>(addr);
        shmSize = size;
        return true;
    }

    std::vector<uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        std::vector<uint32_t> values;
        if (property == XCB_ATOM_NONE) return values;
        auto r = get<xcb_get_property_reply_t>(conn, xcb_get_property_reply,
                                               xcb_get_property(conn, 0, w, property, type, 0, 1024));
        if (!r || r->format != 32 || r->type != type) return values;
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        values.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
        return values;
    }
};

X11Screen::X11Screen() = default;
X11Screen::~X11Screen() = default;

X11Screen::Impl& X11Screen::impl()
{
    if (impl_ && !xcb_connection_has_error(impl_->conn)) return *impl_;
    impl_.reset();

    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(impl->conn)) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("Cannot open the X display \"") + (name ? name : "") + "\"");
    }
    const xcb_setup_t* setup = xcb_get_setup(impl->conn);
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) throw std::runtime_error("The X display has no screen " + std::to_string(screenNumber));
    impl->screen = it.data;
    impl->root_window = it.data->root;

    // The capture code works on 32-bit B, G, R, X pixels only.
    bool format32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == impl->screen->root_depth) format32 = f.data->bits_per_pixel == 32;
    if (!format32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        throw std::runtime_error(
            "The X display's pixel format is not supported: 32 bits per pixel, "
            "blue first, are needed");

    // Every question is sent before any answer is awaited: a one-shot capture
    // pays for one round trip here, not for ten.
    xcb_connection_t* c = impl->conn;
    const char* const atomNames[] = {"_NET_ACTIVE_WINDOW", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP",
                                     "_NET_CLIENT_LIST_STACKING"};
    xcb_intern_atom_cookie_t atoms[4];
    for (int i = 0; i < 4; ++i) atoms[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    impl->netActiveWindow = atomOf(c, atoms[0]);
    impl->netWorkArea = atomOf(c, atoms[1]);
    impl->netCurrentDesktop = atomOf(c, atoms[2]);
    impl->netClientListStacking = atomOf(c, atoms[3]);

    const bool randr = hasExtension(c, &xcb_randr_id), xfixes = hasExtension(c, &xcb_xfixes_id),
               shm = hasExtension(c, &xcb_shm_id);
    xcb_randr_query_version_cookie_t randrVersion{};
    xcb_xfixes_query_version_cookie_t xfixesVersion{};
    xcb_shm_query_version_cookie_t shmVersion{};
    if (randr) randrVersion = xcb_randr_query_version(c, 1, 5);
    if (xfixes) xfixesVersion = xcb_xfixes_query_version(c, 4, 0);
    if (shm) shmVersion = xcb_shm_query_version(c);
    // Layout changes arrive as events on this connection (see noteLayoutChanges).
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, impl->root_window, XCB_CW_EVENT_MASK, &structure);
    if (randr) {
        impl->randrEvents = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
        xcb_randr_select_input(c, impl->root_window,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    }
    if (randr) {
        const auto version = get<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version_reply, randrVersion);
        impl->randr = bool(version);
        impl->randrMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    }
    impl->xfixes = xfixes && get<xcb_xfixes_query_version_reply_t>(c, xcb_xfixes_query_version_reply, xfixesVersion);
    impl->shm = shm && get<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version_reply, shmVersion);
    impl_ = std::move(impl);
    return *impl_;
}

bool X11Screen::usesSharedMemory()
{
    return impl().shm;
}

void X11Screen::sizeSegmentToGrabs()
{
    segmentPerGrab_ = true;
}

std::optional<ScreenPoint> X11Screen::pointerPosition()
{
    xcb_connection_t* c = impl().conn;
    auto r = get<xcb_query_pointer_reply_t>(c, xcb_query_pointer_reply, xcb_query_pointer(c, impl().root_window));
    if (!r) return std::nullopt;
    return ScreenPoint{r->root_x, r->root_y};
}

void X11Screen::stopSharedMemory()
{
    impl().releaseSegment();
    impl().shm = false;
}

ScreenRect X11Screen::rootRect()
{
    Impl& d = impl();
    d.noteLayoutChanges();
    if (!d.root) {
        // RandR may have resized the root since the connection opened.
        auto g = get<xcb_get_geometry_reply_t>(d.conn, xcb_get_geometry_reply, xcb_get_geometry(d.conn, d.root_window));
        d.root = g ? ScreenRect{0, 0, g->width, g->height}
                   : ScreenRect{0, 0, d.screen->width_in_pixels, d.screen->height_in_pixels};
    }
    return *d.root;
}

ScreenRect X11Screen::primaryScreen()
{
    Impl& d = impl();
    d.noteLayoutChanges();
    if (!d.primary) d.primary = primaryOutput();
    return *d.primary;
}

ScreenRect X11Screen::primaryOutput()
{
    xcb_connection_t* c = impl().conn;
    if (impl().randr) {
        auto primary = get<xcb_randr_get_output_primary_reply_t>(c, xcb_randr_get_output_primary_reply,
                                                                 xcb_randr_get_output_primary(c, impl().root_window));
        if (primary && primary->output) {
            auto output = get<xcb_randr_get_output_info_reply_t>(
                c, xcb_randr_get_output_info_reply, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME));
            if (output && output->crtc) {
                auto crtc = get<xcb_randr_get_crtc_info_reply_t>(
                    c, xcb_randr_get_crtc_info_reply, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME));
                if (crtc && crtc->width && crtc->height) return {crtc->x, crtc->y, crtc->width, crtc->height};
            }
        }
    }
    return rootRect();
}

std::vector<Monitor> X11Screen::monitors()
{
    Impl& d = impl();
    std::vector<Monitor> found;
    if (d.randrMonitors) {
        auto r = get<xcb_randr_get_monitors_reply_t>(d.conn, xcb_randr_get_monitors_reply,
                                                     xcb_randr_get_monitors(d.conn, d.root_window, 1));
        if (r) {
            // Names are atoms: every question first, then the answers.
            std::vector<std::pair<Monitor, xcb_get_atom_name_cookie_t>> asked;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                if (m->width == 0 || m->height == 0) continue;
                asked.push_back({{std::string(), {m->x, m->y, m->width, m->height}, m->primary != 0},
                                 xcb_get_atom_name(d.conn, m->name)});
            }
            for (auto& [monitor, cookie] : asked) {
                auto name = get<xcb_get_atom_name_reply_t>(d.conn, xcb_get_atom_name_reply, cookie);
                if (name)
                    monitor.name.assign(xcb_get_atom_name_name(name.get()),
                                        size_t(xcb_get_atom_name_name_length(name.get())));
                found.push_back(std::move(monitor));
            }
        }
    }
    if (found.empty()) found.push_back({std::string(), primaryScreen(), true});
    return found;
}

ScreenRect X11Screen::workArea()
{
    const ScreenRect primary = primaryScreen();
    const auto areas = impl().cardinals(impl().root_window, impl().netWorkArea, XCB_ATOM_CARDINAL);
    const auto desktop = impl().cardinals(impl().root_window, impl().netCurrentDesktop, XCB_ATOM_CARDINAL);
    size_t index = desktop.empty() ? 0 : desktop[0];
    if (areas.size() < 4 * (index + 1)) index = 0;
    if (areas.size() < 4) return primary;
    const ScreenRect area{int32_t(areas[4 * index]), int32_t(areas[4 * index + 1]), int32_t(areas[4 * index + 2]),
                          int32_t(areas[4 * index + 3])};
    const ScreenRect onPrimary = intersect(area, primary);
    return onPrimary.empty() ? primary : onPrimary;
}

std::optional<ScreenRect> X11Screen::activeWindowFrame()
{
    xcb_connection_t* c = impl().conn;
    const auto active = impl().cardinals(impl().root_window, impl().netActiveWindow, XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
    return frameOf(c, impl().root_window, active[0]);
}

std::vector<ScreenRect> X11Screen::windowFrames()
{
    xcb_connection_t* c = impl().conn;
    const xcb_window_t root = impl().root_window;
    std::vector<ScreenRect> frames;
    for (const uint32_t client : impl().cardinals(root, impl().netClientListStacking, XCB_ATOM_WINDOW)) {
        // Minimized windows and those of other desktops are listed but unmapped.
        auto attributes = get<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                 xcb_get_window_attributes(c, client));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (const auto frame = frameOf(c, root, client)) frames.push_back(*frame);
    }
    return frames;
}

size_t X11Screen::segmentBytes(const ScreenRect& source)
{
    const size_t bytes = size_t(source.width) * size_t(source.height) * 4;
    // Room for two grabs: one being read while the next one arrives.
    if (segmentPerGrab_) return 2 * bytes;
    // Sized for the whole root at once, so captures of any part reuse it;
    // its two halves hold two bands of up to half the screen.
    const ScreenRect root = rootRect();
    return std::max(bytes, size_t(root.width) * size_t(root.height) * 4);
}

const uint8_t* X11Screen::grabShared(const ScreenRect& source)
{
    Impl& d = impl();
    if (d.ahead != source) d.dropAhead();
    // A segment that must grow is replaced, and the grab asked ahead with it.
    if (!d.ensureSegment(segmentBytes(source))) return nullptr;
    size_t offset = d.aheadOffset;
    xcb_shm_get_image_cookie_t cookie = d.aheadCookie;
    if (!d.ahead) {
        offset = 0;
        cookie = d.askShm(source, offset);
    }
    d.ahead.reset();
    auto r = get<xcb_shm_get_image_reply_t>(d.conn, xcb_shm_get_image_reply, cookie);
    if (!r) return nullptr;
    d.lastOffset = offset;
    return d.shmAddr + offset;
}

const uint8_t* X11Screen::viewArea(const ScreenRect& source, size_t& stride)
{
    if (source.empty()) return nullptr;
    stride = size_t(source.width) * 4;
    return grabShared(source);
}

bool X11Screen::copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride)
{
    if (source.empty()) return true;
    Impl& d = impl();
    const size_t rowBytes = size_t(source.width) * 4;
    const size_t bytes = rowBytes * size_t(source.height);
    const uint8_t* src = nullptr;
    Reply<xcb_get_image_reply_t> plain;
    if (d.shm) src = grabShared(source);
    if (!src && !d.shm) {  // no MIT-SHM, or the server refused the segment just now
        d.dropAhead();
        plain = get<xcb_get_image_reply_t>(
            d.conn, xcb_get_image_reply,
            xcb_get_image(d.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, d.root_window, int16_t(source.left), int16_t(source.top),
                          uint16_t(source.width), uint16_t(source.height), ~0u));
        if (plain && size_t(xcb_get_image_data_length(plain.get())) >= bytes) src = xcb_get_image_data(plain.get());
    }
    if (!src) return false;
    if (dstStride == rowBytes) {
        std::memcpy(dst, src, bytes);
        return true;
    }
    for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * rowBytes, rowBytes);
    return true;
}

void X11Screen::prefetchArea(const ScreenRect& source)
{
    Impl& d = impl();
    d.dropAhead();
    if (source.empty() || intersect(source, rootRect()) != source) return;
    // Growing the segment would take the last view away: then no grab ahead.
    const size_t needed = segmentBytes(source);
    if (!d.shm || !d.shmAddr || d.shmSize < needed) {
        if (d.shmAddr || !d.ensureSegment(needed)) return;
    }
    // No room beside the last grab, which may still be read: no grab ahead.
    const std::optional<size_t> offset = d.freeOffset(size_t(source.width) * size_t(source.height) * 4);
    if (!offset) return;
    d.aheadOffset = *offset;
    d.aheadCookie = d.askShm(source, d.aheadOffset);
    d.ahead = source;
    xcb_flush(d.conn);
}

std::optional<CursorImage> X11Screen::cursor()
{
    if (!impl().xfixes) return std::nullopt;
    xcb_connection_t* c = impl().conn;
    auto r =
        get<xcb_xfixes_get_cursor_image_reply_t>(c, xcb_xfixes_get_cursor_image_reply, xcb_xfixes_get_cursor_image(c));
    if (!r) return std::nullopt;
    CursorImage cur;
    cur.x = r->x;
    cur.y = r->y;
    cur.width = r->width;
    cur.height = r->height;
    cur.xhot = r->xhot;
    cur.yhot = r->yhot;
    const uint32_t* data = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    const int n = xcb_xfixes_get_cursor_image_cursor_image_length(r.get());
    if (n < cur.width * cur.height) return std::nullopt;
    cur.argb.assign(data, data + size_t(cur.width) * cur.height);
    return cur;
}
