// The launcher's stand-in for libwayland-client: the functions of it that
// the screencopy path calls, under their own names, which load the library
// when a display is first connected to. A one-shot capture on X11 then never
// loads it (nor libffi behind it), which was a measurable part of its start.
// Only the launcher links this; the tray program, whose Qt loads the library
// anyway, links the library itself.
//
// Contract: wl_display_connect() returns null with errno set when the
// library cannot be loaded, as when no compositor answers; every other
// function is reached only through a display it returned. The library's
// interface tables come from the protocol files built into this target.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <wayland-client-core.h>

#include "common/LoadedFunction.h"
#include "wayland-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// The most arguments a request has (the library's own limit).
constexpr int kMaxArguments = 20;

struct WaylandClientLibrary {
    decltype(&wl_display_connect) connect = nullptr;
    decltype(&wl_display_disconnect) disconnect = nullptr;
    decltype(&wl_display_cancel_read) cancelRead = nullptr;
    decltype(&wl_display_dispatch_pending) dispatchPending = nullptr;
    decltype(&wl_display_flush) flush = nullptr;
    decltype(&wl_display_get_error) getError = nullptr;
    decltype(&wl_display_get_fd) getFd = nullptr;
    decltype(&wl_display_prepare_read) prepareRead = nullptr;
    decltype(&wl_display_read_events) readEvents = nullptr;
    decltype(&wl_display_roundtrip) roundtrip = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    decltype(&wl_proxy_get_version) getVersion = nullptr;
    decltype(&wl_proxy_get_class) getClass = nullptr;
    decltype(&wl_proxy_marshal_array_flags) marshalArrayFlags = nullptr;
    bool loaded = false;
};

WaylandClientLibrary load()
{
    WaylandClientLibrary l;
    // Stays loaded to the process's end: proxies outlive any caller.
    void* h = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    l.loaded =
        h && lookUpFunction(h, "wl_display_connect", l.connect) &&
        lookUpFunction(h, "wl_display_disconnect", l.disconnect) &&
        lookUpFunction(h, "wl_display_cancel_read", l.cancelRead) &&
        lookUpFunction(h, "wl_display_dispatch_pending", l.dispatchPending) &&
        lookUpFunction(h, "wl_display_flush", l.flush) && lookUpFunction(h, "wl_display_get_error", l.getError) &&
        lookUpFunction(h, "wl_display_get_fd", l.getFd) &&
        lookUpFunction(h, "wl_display_prepare_read", l.prepareRead) &&
        lookUpFunction(h, "wl_display_read_events", l.readEvents) &&
        lookUpFunction(h, "wl_display_roundtrip", l.roundtrip) &&
        lookUpFunction(h, "wl_proxy_add_listener", l.addListener) && lookUpFunction(h, "wl_proxy_destroy", l.destroy) &&
        lookUpFunction(h, "wl_proxy_get_version", l.getVersion) &&
        lookUpFunction(h, "wl_proxy_get_class", l.getClass) &&
        lookUpFunction(h, "wl_proxy_marshal_array_flags", l.marshalArrayFlags);
    return l;
}

const WaylandClientLibrary& library()
{
    static const WaylandClientLibrary l = load();
    return l;
}

// The interfaces whose requests this program sends: a request's arguments
// are read by its signature, found by the proxy's interface name.
const wl_message& requestOf(wl_proxy* proxy, uint32_t opcode)
{
    static const wl_interface* const kSent[] = {
        &wl_display_interface,
        &wl_registry_interface,
        &wl_callback_interface,
        &wl_shm_interface,
        &wl_shm_pool_interface,
        &wl_buffer_interface,
        &wl_output_interface,
        &zwlr_screencopy_manager_v1_interface,
        &zwlr_screencopy_frame_v1_interface,
        &zxdg_output_manager_v1_interface,
        &zxdg_output_v1_interface,
    };
    const char* name = library().getClass(proxy);
    for (const wl_interface* i : kSent)
        if (std::strcmp(i->name, name) == 0 && int(opcode) < i->method_count) return i->methods[opcode];
    // Only a request added to the code without its interface listed above
    // gets here; the Wayland tests send every one.
    std::fprintf(stderr, "tarnwick: no signature for request %u of %s\n", opcode, name);
    std::abort();
}

}  // namespace

extern "C" {

wl_display* wl_display_connect(const char* name)
{
    if (!library().loaded) {
        errno = ENOENT;
        return nullptr;
    }
    return library().connect(name);
}

void wl_display_disconnect(wl_display* d)
{
    library().disconnect(d);
}

void wl_display_cancel_read(wl_display* d)
{
    library().cancelRead(d);
}

int wl_display_dispatch_pending(wl_display* d)
{
    return library().dispatchPending(d);
}

int wl_display_flush(wl_display* d)
{
    return library().flush(d);
}

int wl_display_get_error(wl_display* d)
{
    return library().getError(d);
}

int wl_display_get_fd(wl_display* d)
{
    return library().getFd(d);
}

int wl_display_prepare_read(wl_display* d)
{
    return library().prepareRead(d);
}

int wl_display_read_events(wl_display* d)
{
    return library().readEvents(d);
}

int wl_display_roundtrip(wl_display* d)
{
    return library().roundtrip(d);
}

int wl_proxy_add_listener(wl_proxy* p, void (**implementation)(void), void* data)
{
    return library().addListener(p, implementation, data);
}

void wl_proxy_destroy(wl_proxy* p)
{
    library().destroy(p);
}

uint32_t wl_proxy_get_version(wl_proxy* p)
{
    return library().getVersion(p);
}

const char* wl_proxy_get_class(wl_proxy* p)
{
    return library().getClass(p);
}

// A variadic call cannot be passed on as it is: its arguments are read as
// the library itself reads them (the request's signature, '?' and the
// version digits skipped) and passed as an array.
wl_proxy* wl_proxy_marshal_flags(wl_proxy* p, uint32_t opcode, const wl_interface* interface, uint32_t version,
                                 uint32_t flags, ...)
{
    wl_argument args[kMaxArguments] = {};
    va_list ap;
    va_start(ap, flags);
    int n = 0;
    for (const char* s = requestOf(p, opcode).signature; *s && n < kMaxArguments; ++s) {
        switch (*s) {
            case 'i':
                args[n++].i = va_arg(ap, int32_t);
                break;
            case 'u':
                args[n++].u = va_arg(ap, uint32_t);
                break;
            case 'f':
                args[n++].f = va_arg(ap, wl_fixed_t);
                break;
            case 's':
                args[n++].s = va_arg(ap, const char*);
                break;
            case 'o':
            case 'n':
                args[n++].o = va_arg(ap, wl_object*);
                break;
            case 'a':
                args[n++].a = va_arg(ap, wl_array*);
                break;
            case 'h':
                args[n++].h = va_arg(ap, int32_t);
                break;
            default:
                break;
        }
    }
    va_end(ap);
    return library().marshalArrayFlags(p, opcode, interface, version, flags, args);
}

}  // extern "C"
