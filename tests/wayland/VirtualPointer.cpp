// tw-virtual-pointer: moves and clicks a pointer of its own in the Wayland
// session (the test sessions have no input devices, so no client would get
// pointer events otherwise).
//   tw-virtual-pointer WIDTH HEIGHT STEP...
// STEP is X,Y (go there, in the layout of WIDTH x HEIGHT), down/up (left
// button), rdown/rup (right button), or wait (a tenth of a second).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <string>
#include <thread>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

// The protocol's interface tables, built as C++ with C linkage (as the
// screencopy tables of the program are).
extern "C" {
__attribute__((visibility("hidden"))) extern const wl_interface zwlr_virtual_pointer_v1_interface;
__attribute__((visibility("hidden"))) extern const wl_interface zwlr_virtual_pointer_manager_v1_interface;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "wlr-virtual-pointer-unstable-v1-protocol.c"
#pragma GCC diagnostic pop
}

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {global, globalRemove};

uint32_t now()
{
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tw-virtual-pointer WIDTH HEIGHT STEP...\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "tw-virtual-pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    const uint32_t width = uint32_t(std::atoi(argv[1])), height = uint32_t(std::atoi(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        int x = 0, y = 0;
        if (step == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (std::sscanf(step.c_str(), "%d,%d", &x, &y) == 2)
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), uint32_t(x), uint32_t(y), width, height);
        else if (step == "down" || step == "up" || step == "rdown" || step == "rup")
            zwlr_virtual_pointer_v1_button(
                pointer, now(), step[0] == 'r' ? BTN_RIGHT : BTN_LEFT,
                step.back() == 'n' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        else
            return 2;
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
