// Region hotkey to picker on screen, for the running tray program: presses
// the key through XTest, then times the picker's window being mapped
// (MapNotify on the root) and its picture being on screen (a pixel far from
// the pointer turns to the darkened desktop), then closes it with Escape.
// Prints medians and quartiles in milliseconds.
//   region_latency KEYSYM PRESSES      (e.g. F9 as 0xffc6)
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

uint32_t pixelAt(xcb_connection_t* c, xcb_window_t root, int x, int y)
{
    auto* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
    uint32_t v = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&v, xcb_get_image_data(r), 4);
    std::free(r);
    return v & 0xffffff;
}

void tap(xcb_connection_t* c, xcb_keycode_t key)
{
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// Waits for a map (or unmap) of a child of the root; false after 5 s.
bool waitForRootChild(xcb_connection_t* c, uint8_t type)
{
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            usleep(200);
            continue;
        }
        const bool found = (e->response_type & 0x7f) == type;
        std::free(e);
        if (found) return true;
    }
    return false;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms (quartiles %.2f .. %.2f) over %zu presses\n", what, ms[ms.size() / 2],
                ms[ms.size() / 4], ms[ms.size() * 3 / 4], ms.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEYSYM PRESSES\n", argv[0]);
        return 2;
    }
    const auto keysym = xcb_keysym_t(std::strtoul(argv[1], nullptr, 0));
    const int presses = std::max(1, std::atoi(argv[2]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* key = xcb_key_symbols_get_keycode(syms, keysym);
    xcb_keycode_t* escape = xcb_key_symbols_get_keycode(syms, XK_Escape);
    if (!key || !key[0] || !escape || !escape[0]) {
        std::fprintf(stderr, "no keycode for the key or for Escape\n");
        return 1;
    }
    // The pointer stays far from the pixel watched (the magnifier follows it).
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, 1500, 900, 0);
    const int px = 100, py = 100;
    std::vector<double> mapped, painted;
    for (int i = 0; i < presses; ++i) {
        const uint32_t before = pixelAt(c, root, px, py);
        const auto start = Clock::now();
        tap(c, key[0]);
        if (!waitForRootChild(c, XCB_MAP_NOTIFY)) {
            std::fprintf(stderr, "press %d: no window mapped within 5 s\n", i + 1);
            return 1;
        }
        mapped.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        while (pixelAt(c, root, px, py) == before) {
            if (Clock::now() - start > std::chrono::seconds(5)) {
                std::fprintf(stderr, "press %d: the picture did not change within 5 s\n", i + 1);
                return 1;
            }
        }
        painted.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        tap(c, escape[0]);
        if (!waitForRootChild(c, XCB_UNMAP_NOTIFY)) {
            std::fprintf(stderr, "press %d: the picker did not close\n", i + 1);
            return 1;
        }
        usleep(300 * 1000);  // the next press comes to an idle program, as a user's would
    }
    report("region hotkey to picker mapped", mapped);
    report("region hotkey to picker painted", painted);
    std::free(key);
    std::free(escape);
    xcb_key_symbols_free(syms);
    xcb_disconnect(c);
    return 0;
}
