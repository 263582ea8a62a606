/*
 * Captures outputs of a Wayland compositor with the wlr-screencopy protocol into a shared memory
 * buffer that is kept between pictures. One output is handed out as a view of that buffer without
 * a copy; several are copied one by one into a canvas if they share a whole-number scale, and
 * otherwise go to the taker given to the constructor. session() has to run before composeOutputs
 * or captureFrame, which use session_ unchecked. An error in session() or captureFrame drops the
 * connection, so the next picture starts on a new one.
 */
#include "platform/wayland/ScreencopyShot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// Screens beyond 32K pixels a side are not real, and 1 GiB holds a 16K x
// 16K desktop: the bounds keep a bad announcement from costing the machine.
constexpr uint32_t kMaxSide = 1u << 15;
// This bound also keeps a buffer's size within the int32_t that wl_shm_create_pool takes.
constexpr uint64_t kMaxBytes = uint64_t(1) << 30;
constexpr uint32_t kManagerVersion = 3;    // buffer_done tells when all buffer types are known
constexpr uint32_t kXdgOutputVersion = 2;  // the name event

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("The screen cannot be read: " + what);
}

// An output, with its name as xdg-output tells it.
struct Output {
    // The registry's number for the output, by which globalRemoved finds it again; unrelated to
    // outputName.
    uint32_t name = 0;  // the global's
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string outputName;
    // Stays empty until xdg-output answers, which composeOutputs takes as an output without a
    // place.
    ScreenRect layout;  // logical pixels, as xdg-output tells

    ~Output()
    {
        // The xdg object goes before the output it was made from.
        if (xdg) zxdg_output_v1_destroy(xdg);
        wl_output_destroy(output);
    }
};

struct Globals {
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    uint32_t managerVersion = 0;
    zxdg_output_manager_v1* xdgManager = nullptr;
    // Kept where they are: xdg-output's events point at them.
    std::vector<std::unique_ptr<Output>> outputs;
};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
    auto& layout = static_cast<Output*>(data)->layout;
    layout.left = x;
    layout.top = y;
}

void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
{
    auto& layout = static_cast<Output*>(data)->layout;
    layout.width = width;
    layout.height = height;
}
void xdgDone(void*, zxdg_output_v1*) {}

void xdgName(void* data, zxdg_output_v1*, const char* name)
{
    static_cast<Output*>(data)->outputName = name ? name : "";
}

void xdgDescription(void*, zxdg_output_v1*, const char*) {}

// The functions stand in the order of the protocol's events, as libwayland picks them by position.
const zxdg_output_v1_listener kXdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !g.shm) {
        g.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !g.manager) {
        // Binding a version above the one advertised is a protocol error that ends the connection,
        // hence the smaller of the two.
        g.managerVersion = std::min(version, kManagerVersion);
        g.manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, g.managerVersion));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !g.xdgManager) {
        g.xdgManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputVersion)));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        o->name = name;
        // No listener is attached: the pixel size comes from the captured frame, and name and
        // place come from xdg-output.
        o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        g.outputs.push_back(std::move(o));
    }
}

void globalRemoved(void* data, wl_registry*, uint32_t name)
{
    auto& outputs = static_cast<Globals*>(data)->outputs;
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
        if ((*it)->name == name) {
            outputs.erase(it);
            return;
        }
}

const wl_registry_listener kRegistryListener = {global, globalRemoved};

// What the compositor said about one frame.
struct FrameState {
    ShmFrame shm;
    bool offersShm = false;
    bool described = false;  // every buffer type announced: copy may be sent
    // One of these ends a capture; captureFrame waits until either is set.
    bool ready = false, failed = false;
    uint32_t flags = 0;
    // The manager's bound version, which its frames inherit; it decides which event completes the
    // description.
    uint32_t version = 0;
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride)
{
    auto& f = *static_cast<FrameState*>(data);
    f.shm = {format, width, height, stride};
    f.offersShm = true;
    // For version 3 this waits for frameBufferDone, since other buffer types may still be
    // announced.
    if (f.version < 3) f.described = true;  // no buffer_done before version 3
}

void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags)
{
    static_cast<FrameState*>(data)->flags = flags;
}

void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t)
{
    static_cast<FrameState*>(data)->ready = true;
}

void frameFailed(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<FrameState*>(data)->failed = true;
}

void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}

// Empty, but it has to be there: libwayland aborts when an event arrives for a null listener
// entry.
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void frameBufferDone(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<FrameState*>(data)->described = true;
}

const zwlr_screencopy_frame_v1_listener kFrameListener = {frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                          frameDamage, frameDmabuf, frameBufferDone};

void syncDone(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener kSyncListener = {syncDone};

// Dispatches the connection's events until `done` or the timeout. False
// when the time ran out or the connection broke.
bool dispatchUntil(wl_display* display, const std::function<bool()>& done, int timeoutMs)
{
    // Fixed once, so a stream of unrelated events cannot prolong the wait; the steady clock
    // ignores changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Preparing a read fails while events are still queued, so those are dispatched first.
        // They may already be what `done` waits for.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        if (done()) {
            // A prepared read must end in either a read or a cancel, so each way out from here to
            // the read itself cancels it.
            wl_display_cancel_read(display);
            return true;
        }
        // EAGAIN means the socket is full for now; the remaining requests are flushed on a later
        // round.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd in{wl_display_get_fd(display), POLLIN, 0};
        const int polled = left > 0 ? ::poll(&in, 1, int(left)) : 0;
        if (polled <= 0) {
            wl_display_cancel_read(display);
            // A signal cut the poll short: go round again with the time left worked out anew from
            // the deadline.
            if (polled < 0 && errno == EINTR) continue;
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
    }
}

// Why a wait for the compositor ended without its answer.
[[noreturn]] void failWait(wl_display* display)
{
    // A broken connection makes dispatchUntil return false just as a timeout does, so the
    // display's error tells them apart.
    if (wl_display_get_error(display) != 0) fail("the compositor closed the connection");
    fail("the compositor does not answer");
}

// Destroys the frame however the capture ends.
struct FrameGuard {
    zwlr_screencopy_frame_v1* frame;
    ~FrameGuard() { zwlr_screencopy_frame_v1_destroy(frame); }
};

}  // namespace

size_t checkShmFrame(const ShmFrame& frame)
{
    // Both formats lie in memory as B, G, R and a fourth byte, so captureFrame can label either
    // one Bgrx.
    if (frame.format != WL_SHM_FORMAT_XRGB8888 && frame.format != WL_SHM_FORMAT_ARGB8888)
        fail("the compositor offers a pixel format this program does not read");
    if (frame.width == 0 || frame.height == 0 || frame.width > kMaxSide || frame.height > kMaxSide)
        fail("the compositor's picture has no usable size");
    // The width is at most 32768 by now, so width * 4 cannot overflow. A width of 1920 needs a
    // stride of 7680 or more.
    if (frame.stride < frame.width * 4 || frame.stride % 4 != 0)
        fail("the compositor's picture has rows of an impossible length");
    // Multiplied in 64 bits, as the stride has no upper bound of its own: 7680 x 1080 gives
    // 8,294,400 bytes.
    const uint64_t total = uint64_t(frame.stride) * frame.height;
    if (total > kMaxBytes) fail("the compositor's picture is too large");
    return size_t(total);
}

// One connection to the compositor, its globals and the buffer kept for
// the next picture.
struct ScreencopyShot::Session {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    ShmFrame held;  // the buffer's parameters
    wl_buffer* buffer = nullptr;
    const uint8_t* pixels = nullptr;
    size_t mapped = 0;

    ~Session()
    {
        dropBuffer();
        // Cleared by hand because the member's own destruction would come after this body, when
        // the display is already disconnected. The same reason puts the disconnect last.
        globals.outputs.clear();
        if (globals.xdgManager) zxdg_output_manager_v1_destroy(globals.xdgManager);
        if (globals.manager) zwlr_screencopy_manager_v1_destroy(globals.manager);
        if (globals.shm) wl_shm_destroy(globals.shm);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    void dropBuffer()
    {
        // Pictures that borrowed `pixels` through their `shared` pointer dangle after this, so
        // take and takeOutput null that pointer before the buffer can change.
        if (buffer) wl_buffer_destroy(buffer);
        if (pixels) ::munmap(const_cast<uint8_t*>(pixels), mapped);
        buffer = nullptr;
        pixels = nullptr;
        mapped = 0;
        held = {};
    }

    // Every event sent before now is handled (outputs added or removed).
    void sync(int timeoutMs)
    {
        bool done = false;
        // The compositor handles requests in order, so this callback's event follows the events
        // caused by everything sent earlier.
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &kSyncListener, &done);
        const bool answered = dispatchUntil(
            display, [&] { return done; }, timeoutMs);
        // Destroyed before the failure is raised, so that no late event can write to the local
        // `done`.
        wl_callback_destroy(callback);
        if (!answered) failWait(display);
    }

    // Every output known, with its name and place where xdg-output tells.
    void syncOutputs(int timeoutMs)
    {
        // The first round trip brings the globals and any changes to known outputs. Outputs that
        // are new then get an xdg object, and the second round trip fetches their name and place.
        sync(timeoutMs);
        if (!globals.xdgManager) return;
        bool asked = false;
        for (const auto& o : globals.outputs)
            if (!o->xdg) {
                o->xdg = zxdg_output_manager_v1_get_xdg_output(globals.xdgManager, o->output);
                zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
                asked = true;
            }
        if (asked) sync(timeoutMs);
    }

    // A buffer for `frame` (of `size` bytes), the last one when it fits.
    void holdBuffer(const ShmFrame& frame, size_t size)
    {
        // Same format, size and stride: the buffer and its mapping serve again, and the new
        // picture overwrites the old one.
        if (buffer && std::memcmp(&held, &frame, sizeof frame) == 0) return;
        dropBuffer();
        const int fd = ::memfd_create("screencopy", MFD_CLOEXEC);
        if (fd < 0) fail(std::strerror(errno));
        if (::ftruncate(fd, off_t(size)) != 0) {
            // Saved before close, which may change errno.
            const int error = errno;
            ::close(fd);
            fail(std::strerror(error));
        }
        // Read-only here: only the compositor writes into it.
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            fail(std::strerror(error));
        }
        wl_shm_pool* pool = wl_shm_create_pool(globals.shm, fd, int32_t(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(frame.width), int32_t(frame.height), int32_t(frame.stride),
                                           frame.format);
        // The pool is needed just to create the buffer; the memory lives on for as long as the
        // buffer does.
        wl_shm_pool_destroy(pool);
        ::close(fd);  // the compositor has its own; the mapping stays
        pixels = static_cast<const uint8_t*>(map);
        mapped = size;
        // Recorded last, so after a failure above `held` and `buffer` are both still empty and
        // nothing half made is reused.
        held = frame;
    }
};

// severalOutputs may be null; take then fails for a desktop it cannot compose itself.
ScreencopyShot::ScreencopyShot(std::unique_ptr<ScreenshotTaker> severalOutputs, int timeoutMs)
    : severalOutputs_(std::move(severalOutputs)), timeoutMs_(timeoutMs)
{
}

// Defined here, where Session is complete, as destroying the unique_ptr requires.
ScreencopyShot::~ScreencopyShot() = default;

ScreencopyShot::Session& ScreencopyShot::session()
{
    try {
        if (!session_) {
            auto fresh = std::make_unique<Session>();
            fresh->display = wl_display_connect(nullptr);
            if (!fresh->display) fail("the compositor cannot be reached");
            fresh->registry = wl_display_get_registry(fresh->display);
            wl_registry_add_listener(fresh->registry, &kRegistryListener, &fresh->globals);
            session_ = std::move(fresh);
        }
        // Runs for each picture, not just on a new connection, so that outputs plugged in or
        // removed since the last one are noticed.
        session_->syncOutputs(timeoutMs_);
        if (!session_->globals.manager) fail("the compositor offers no screencopy");
        if (!session_->globals.shm) fail("the compositor offers no shared memory");
    } catch (const std::runtime_error&) {
        session_.reset();
        throw;
    }
    return *session_;
}

void ScreencopyShot::take(bool, bool withCursor, ShotPicture& into)
{
    into.width = into.height = 0;
    into.shared = nullptr;  // the buffer may be replaced below
    Session& s = session();
    // One output needs neither layout nor scale, so this works without xdg-output too and lends
    // the buffer directly.
    if (s.globals.outputs.size() == 1) {
        captureFrame(s.globals.outputs.front()->output, withCursor, into);
        return;
    }
    // False means the outputs do not fit one canvas. Some bytes may have been written by then, but
    // the size is still 0 and the other taker starts over.
    if (!s.globals.outputs.empty() && composeOutputs(withCursor, into)) return;
    if (!severalOutputs_) fail("the desktop is not one output at one scale");
    severalOutputs_->take(false, withCursor, into);
}

bool ScreencopyShot::composeOutputs(bool withCursor, ShotPicture& into)
{
    const auto& outputs = session_->globals.outputs;
    int64_t left = outputs[0]->layout.left, top = outputs[0]->layout.top, right = left, bottom = top;
    int64_t covered = 0;
    for (const auto& o : outputs) {
        // Also keeps the division by the layout's width further down from dividing by zero.
        if (o->layout.empty()) return false;  // placed by no xdg-output
        left = std::min<int64_t>(left, o->layout.left);
        top = std::min<int64_t>(top, o->layout.top);
        right = std::max(right, o->layout.right());
        bottom = std::max(bottom, o->layout.bottom());
        covered += int64_t(o->layout.width) * o->layout.height;
    }
    // One frame per output, each placed by the layout at the one scale they
    // share; outputs of different scales are left to the stitching taker.
    int64_t scale = 0;
    // Its pixels are borrowed from the session's buffer, which the next capture overwrites, so
    // each frame is copied to the canvas before the next one is taken.
    ShotPicture frame;
    for (const auto& o : outputs) {
        captureFrame(o->output, withCursor, frame);
        // A layout of 1920x1080 with a frame of 3840x2160 gives 2. A frame 2880 wide gives 1 after
        // rounding down, and as 1 x 1920 is not 2880 the outputs are refused.
        const int64_t own = frame.width / o->layout.width;
        if (own < 1 || frame.width != own * o->layout.width || frame.height != own * o->layout.height ||
            (scale && own != scale))
            return false;
        if (!scale) {
            scale = own;
            // The canvas can be sized once the first frame has shown the scale. Two 1920x1080
            // outputs side by side at scale 2 need 7680 x 2160 x 4 = 66,355,200 bytes.
            const uint64_t bytes = uint64_t((right - left) * scale) * uint64_t((bottom - top) * scale) * 4;
            if (bytes > (uint64_t(1) << 30)) fail("the compositor's picture is too large");
            into.bytes.size = size_t(bytes);
            uint8_t* canvas = into.bytes.reserve(into.bytes.size);
            // Where no output lies the picture is black, as grim leaves it.
            if (covered < (right - left) * (bottom - top)) std::memset(canvas, 0, into.bytes.size);
        }
        // Places are taken relative to the desktop's top-left corner, so negative layout positions
        // work. In the example above a row has 30,720 bytes and the right-hand output starts 1920
        // x 2 x 4 = 15,360 bytes into it.
        const size_t stride = size_t((right - left) * scale) * 4;
        uint8_t* at = into.bytes.data() + size_t((o->layout.top - top) * scale) * stride +
                      size_t((o->layout.left - left) * scale) * 4;
        frame.copyBgrx({0, 0, frame.width, frame.height}, at, stride);
    }
    into.width = int32_t((right - left) * scale);
    into.height = int32_t((bottom - top) * scale);
    into.layout = ShotPicture::Layout::Bgrx;
    into.rowsInBytes(0);
    return true;
}

void ScreencopyShot::takeOutput(const OutputPlace& output, const ScreenRect&, bool withCursor, ShotPicture& into)
{
    into.width = into.height = 0;
    into.shared = nullptr;
    Session& s = session();
    const auto& outputs = s.globals.outputs;
    // By name where xdg-output tells one; without xdg-output a desktop of
    // one output has no other.
    const Output* found = nullptr;
    for (const auto& o : outputs)
        if (!o->outputName.empty() && o->outputName == output.name) found = o.get();
    // Without xdg-output no output has a name to compare.
    if (!found && !s.globals.xdgManager && outputs.size() == 1) found = outputs.front().get();
    if (!found) fail("the compositor has no output named " + output.name);
    captureFrame(found->output, withCursor, into);
}

void ScreencopyShot::captureFrame(wl_output* output, bool withCursor, ShotPicture& into)
{
    try {
        Session& s = *session_;
        FrameState state;
        state.version = s.globals.managerVersion;
        // Declared after `state`, so it is destroyed first and no event can reach a `state` that
        // is gone.
        const FrameGuard frame{
            zwlr_screencopy_manager_v1_capture_output(s.globals.manager, withCursor ? 1 : 0, output)};
        zwlr_screencopy_frame_v1_add_listener(frame.frame, &kFrameListener, &state);
        // First wait: the compositor describes the buffer it wants, and the copy must not be
        // requested before that.
        if (!dispatchUntil(
                s.display, [&] { return state.described || state.failed; }, timeoutMs_))
            failWait(s.display);
        if (state.failed) fail("the compositor could not copy it");
        if (!state.offersShm) fail("the compositor offers no copy into shared memory");
        // The announced sizes are checked before memory is allocated by them.
        s.holdBuffer(state.shm, checkShmFrame(state.shm));
        zwlr_screencopy_frame_v1_copy(frame.frame, s.buffer);
        // Second wait: the buffer's content counts as complete once ready arrives.
        if (!dispatchUntil(
                s.display, [&] { return state.ready || state.failed; }, timeoutMs_))
            failWait(s.display);
        if (state.failed) fail("the compositor could not copy it");
        into.width = int32_t(state.shm.width);
        into.height = int32_t(state.shm.height);
        into.layout = ShotPicture::Layout::Bgrx;
        into.offset = 0;
        into.stride = state.shm.stride;
        // Borrowed, not copied: valid until the next capture overwrites the buffer or the session
        // drops it.
        into.shared = s.pixels;
        // Read after ready, because the flags event comes before it.
        into.bottomUp = (state.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    } catch (const std::runtime_error&) {
        // A fresh connection next time: this one may be broken or mid-frame.
        session_.reset();
        throw;
    }
}
