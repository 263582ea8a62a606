/* Times a hotkey from the key press to the written file: sends the key
 * through XTEST, waits for a file in DIR to be closed after writing
 * (inotify), and prints each run's milliseconds, one a line. The key's
 * press and release go out together, as a quick real press does.
 *   press_to_file DIR RUNS [KEYSYM]      (default KEYSYM: Print, 0xff61)
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_keycode_t keycodeOf(xcb_connection_t *c, xcb_keysym_t sym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, (xcb_keycode_t)first, (uint8_t)count), NULL);
    if (!map) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
        if (syms[i] == sym) found = (xcb_keycode_t)(first + i / map->keysyms_per_keycode);
    free(map);
    return found;
}

/* Waits up to 5 s for a close-after-write in the watched folder. */
static int waitForClose(int fd)
{
    char buf[4096] __attribute__((aligned(8)));
    struct pollfd p = {fd, POLLIN, 0};
    const double end = nowMs() + 5000;
    for (;;) {
        const int left = (int)(end - nowMs());
        if (left <= 0 || poll(&p, 1, left) <= 0) return 0;
        const ssize_t n = read(fd, buf, sizeof buf);
        for (ssize_t i = 0; i < n;) {
            const struct inotify_event *e = (const struct inotify_event *)(buf + i);
            if (e->mask & IN_CLOSE_WRITE) return 1;
            i += (ssize_t)(sizeof *e + e->len);
        }
    }
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: press_to_file DIR RUNS [KEYSYM]\n");
        return 2;
    }
    const int runs = atoi(argv[2]);
    const xcb_keysym_t sym = argc > 3 ? (xcb_keysym_t)strtoul(argv[3], NULL, 0) : 0xff61;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "press_to_file: no X display\n");
        return 1;
    }
    const xcb_keycode_t key = keycodeOf(c, sym);
    const int fd = inotify_init1(IN_CLOEXEC);
    if (!key || fd < 0 || inotify_add_watch(fd, argv[1], IN_CLOSE_WRITE) < 0) {
        fprintf(stderr, "press_to_file: no key 0x%x or cannot watch %s\n", sym, argv[1]);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (int i = 0; i < runs; ++i) {
        const double start = nowMs();
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
        if (!waitForClose(fd)) {
            fprintf(stderr, "press_to_file: no file was written within 5 s\n");
            return 1;
        }
        printf("%.2f\n", nowMs() - start);
        fflush(stdout);
        usleep(300 * 1000); /* the program notes the capture and settles */
        char drain[4096];
        struct pollfd p = {fd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && read(fd, drain, sizeof drain) > 0) {
        }
    }
    xcb_disconnect(c);
    return 0;
}
