// Hotkey-to-file latency of the running tray program: presses Print Screen
// through XTest and waits (inotify) until a new capture file in the folder is
// closed after writing. Prints the median and quartiles in milliseconds.
//   hotkey_latency FOLDER PRESSES
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER PRESSES\n", argv[0]);
        return 2;
    }
    const int presses = std::max(1, std::atoi(argv[2]));
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, argv[1], IN_CLOSE_WRITE) < 0) {
        std::perror("inotify");
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, XK_Print);
    if (!codes || !codes[0]) {
        std::fprintf(stderr, "no keycode for Print\n");
        return 1;
    }
    const xcb_keycode_t print = codes[0];
    std::vector<double> ms;
    char events[4096];
    for (int i = 0; i < presses; ++i) {
        const auto start = std::chrono::steady_clock::now();
        xcb_test_fake_input(c, XCB_KEY_PRESS, print, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, print, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(watch, events, sizeof events) <= 0) {
            std::fprintf(stderr, "press %d: no file within 5 s\n", i + 1);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        usleep(150 * 1000);  // the next press comes to an idle program, as a user's would
    }
    std::sort(ms.begin(), ms.end());
    std::printf("hotkey to file: median %.2f ms (quartiles %.2f .. %.2f) over %d presses\n", ms[ms.size() / 2],
                ms[ms.size() / 4], ms[ms.size() * 3 / 4], presses);
    std::free(codes);
    xcb_key_symbols_free(syms);
    xcb_disconnect(c);
    return 0;
}
