#pragma once
// The test's own hand on the X server the capture code grabs from: a
// picture as the root background, _NET_WORKAREA, a known root cursor, the
// pointer position and plain windows.
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

class XTestScreen {
public:
    XTestScreen()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) throw std::runtime_error("test: no X display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    }
    ~XTestScreen() { xcb_disconnect(conn_); }

    xcb_connection_t* conn() const { return conn_; }
    xcb_window_t root() const { return screen_->root; }
    int width() const { return screen_->width_in_pixels; }
    int height() const { return screen_->height_in_pixels; }

    // Waits until the server has handled every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    // Makes the picture (0x00RRGGBB per pixel) the root's background, which
    // the server redraws by itself whenever something uncovers it.
    void setRootPicture(const std::function<uint32_t(int, int)>& pixel)
    {
        const int w = width(), h = height();
        xcb_pixmap_t pix = xcb_generate_id(conn_);
        xcb_create_pixmap(conn_, screen_->root_depth, pix, root(), uint16_t(w), uint16_t(h));
        xcb_gcontext_t gc = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc, pix, 0, nullptr);
        constexpr int kStripe = 16;  // rows per request, well under the request size limit
        std::vector<uint32_t> rows(size_t(w) * kStripe);
        for (int y0 = 0; y0 < h; y0 += kStripe) {
            const int n = std::min(kStripe, h - y0);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < w; ++x) rows[size_t(y) * w + x] = pixel(x, y0 + y);
            xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, pix, gc, uint16_t(w), uint16_t(n), 0, int16_t(y0), 0,
                          screen_->root_depth, uint32_t(size_t(w) * n * 4),
                          reinterpret_cast<const uint8_t*>(rows.data()));
        }
        const uint32_t value = pix;
        xcb_change_window_attributes(conn_, root(), XCB_CW_BACK_PIXMAP, &value);
        xcb_clear_area(conn_, 0, root(), 0, 0, 0, 0);
        xcb_free_gc(conn_, gc);
        xcb_free_pixmap(conn_, pix);
        sync();
    }

    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // Sets _NET_WORKAREA (x, y, w, h per desktop); empty deletes it.
    void setWorkArea(const std::vector<uint32_t>& values)
    {
        const xcb_atom_t a = atom("_NET_WORKAREA");
        if (values.empty())
            xcb_delete_property(conn_, root(), a);
        else
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root(), a, XCB_ATOM_CARDINAL, 32,
                                uint32_t(values.size()), values.data());
        sync();
    }

    // A solid square cursor of one colour on the root window.
    void setRootCursor(int size, int xhot, int yhot, uint16_t r, uint16_t g, uint16_t b)
    {
        xcb_pixmap_t bits = xcb_generate_id(conn_);
        xcb_create_pixmap(conn_, 1, bits, root(), uint16_t(size), uint16_t(size));
        xcb_gcontext_t gc = xcb_generate_id(conn_);
        const uint32_t one = 1;
        xcb_create_gc(conn_, gc, bits, XCB_GC_FOREGROUND, &one);
        const xcb_rectangle_t all{0, 0, uint16_t(size), uint16_t(size)};
        xcb_poly_fill_rectangle(conn_, bits, gc, 1, &all);
        xcb_cursor_t cursor = xcb_generate_id(conn_);
        xcb_create_cursor(conn_, cursor, bits, bits, r, g, b, 0, 0, 0, uint16_t(xhot), uint16_t(yhot));
        xcb_change_window_attributes(conn_, root(), XCB_CW_CURSOR, &cursor);
        xcb_free_cursor(conn_, cursor);
        xcb_free_gc(conn_, gc);
        xcb_free_pixmap(conn_, bits);
        sync();
    }

    // The pointer's picture as the server shows it now: left, top, width,
    // height of where it covers the root.
    std::array<int, 4> cursorPlace()
    {
        std::free(xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 4, 0), nullptr));
        auto* c = xcb_xfixes_get_cursor_image_reply(conn_, xcb_xfixes_get_cursor_image(conn_), nullptr);
        if (!c) throw std::runtime_error("test: no cursor image");
        const std::array<int, 4> place{c->x - c->xhot, c->y - c->yhot, c->width, c->height};
        std::free(c);
        return place;
    }

    void warpPointer(int x, int y)
    {
        xcb_warp_pointer(conn_, XCB_NONE, root(), 0, 0, 0, 0, int16_t(x), int16_t(y));
        sync();
    }

    // Polls until the condition holds (the window manager works on its own time).
    static bool waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

private:
    xcb_connection_t* conn_;
    xcb_screen_t* screen_;
};
