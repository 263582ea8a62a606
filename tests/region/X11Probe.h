/*
 * Gives tests direct control of the pointer and the root window through xcb, and lets them read
 * back pixels and window states. The connection opened at construction is used for every request.
 * Input and background changes end with a round trip to the server, so they have been handled when
 * the call returns, while the reading calls wait for their own replies. The pattern functions at
 * the end give the same picture pixel by pixel and as a whole image, so a painted background can
 * be checked against computed values. Pixels are copied as four bytes each, which the root
 * window's image format must match.
 */
#pragma once
// The test's own view of the X server, on a connection separate from Qt's:
// what it grabs is what other programs see (nothing still waiting in Qt's
// output buffer), and the pointer it moves is moved by XTest like a user's.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

class X11Probe {
public:
    X11Probe() {
        int screenNumber = 0;
        c_ = xcb_connect(nullptr, &screenNumber);
        // xcb_connect reports failure through the connection's error state and not by a null
        // pointer.
        if (xcb_connection_has_error(c_)) throw std::runtime_error("no X display");
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // The connection returns the number of the default screen, and the list can only be walked
        // one screen at a time.
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
        screen_ = it.data;
    }
    ~X11Probe() { xcb_disconnect(c_); }
    // Each object closes its connection in the destructor, so a copy would close the same one
    // twice.
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    // Read from the data sent when the connection was set up, so a later change of the screen size
    // does not show here.
    int width() const { return screen_->width_in_pixels; }
    int height() const { return screen_->height_in_pixels; }

    void movePointer(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    // A button event takes place wherever the pointer is. The zeros are not used, so move the
    // pointer first.
    void press(int button = 1) { fake(XCB_BUTTON_PRESS, uint8_t(button), 0, 0); }
    void release(int button = 1) { fake(XCB_BUTTON_RELEASE, uint8_t(button), 0, 0); }

    // The root window's pixels as the server has them now.
    QImage grab(QRect r = QRect()) {
        if (r.isNull()) r = QRect(0, 0, width(), height());
        QImage out(r.size(), QImage::Format_RGB32);
        for (int y = r.top(); y <= r.bottom(); y += kStrip) {
            // bottom() is the last row inside the rectangle, hence the + 1. A height of 1080 gives
            // sixteen strips of 64 rows and a last one of 56.
            const int h = std::min(kStrip, r.bottom() + 1 - y);
            auto cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, int16_t(r.x()), int16_t(y),
                                        uint16_t(r.width()), uint16_t(h), ~0u);
            xcb_get_image_reply_t* reply = xcb_get_image_reply(c_, cookie, nullptr);
            // The reply is null when the server refuses the request, for instance for a rectangle
            // that reaches outside the screen.
            if (!reply) throw std::runtime_error("GetImage failed");
            const uint8_t* data = xcb_get_image_data(reply);
            for (int row = 0; row < h; ++row)
                std::memcpy(out.scanLine(y - r.top() + row), data + size_t(row) * r.width() * 4, size_t(r.width()) * 4);
            free(reply);
        }
        return out;
    }

    // Paint the root window's background with an image (tiled from 0, 0).
    void setRootBackground(const QImage& image) {
        const QImage img = image.convertToFormat(QImage::Format_RGB32);
        xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, uint16_t(img.width()), uint16_t(img.height()));
        xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, 0, nullptr);
        // Strips keep a single request to a bounded size: at a width of 1920 it is 1920 * 4 * 64 =
        // 491520 bytes.
        for (int y = 0; y < img.height(); y += kStrip) {
            const int h = std::min(kStrip, img.height() - y);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(img.width()), uint16_t(h), 0, int16_t(y),
                          0, screen_->root_depth, uint32_t(img.width() * 4 * h), img.constScanLine(y));
        }
        const uint32_t value = pixmap;
        xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXMAP, &value);
        // Setting a background does not repaint what is already shown. A width and height of 0
        // clear as far as the window's edges.
        xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
        xcb_free_gc(c_, gc);
        // The server keeps the pixmap for as long as it is the background, so our own name for it
        // can go.
        xcb_free_pixmap(c_, pixmap);
        sync();
    }

    // The server handles a connection's requests in order, so once this small request is answered
    // the earlier ones have been carried out. The reply itself is not needed.
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // The names in a window's _NET_WM_STATE.
    std::vector<std::string> windowStates(uint32_t window) {
        std::vector<std::string> names;
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                                         nullptr);
        if (!r) return names;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        // The length is in bytes and an atom takes four, so 8 bytes are two names. A window
        // without the property gives a length of 0 and an empty list.
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
            auto* n = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr);
            // The name is not terminated by a zero byte, so its length has to be passed along.
            if (n) names.emplace_back(xcb_get_atom_name_name(n), size_t(xcb_get_atom_name_name_length(n)));
            free(n);
        }
        free(r);
        return names;
    }

private:
    static constexpr int kStrip = 64;

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    void fake(uint8_t type, uint8_t detail, int x, int y) {
        // Only a motion event needs the root window, as its coordinates count from there. A detail
        // of 0 makes them absolute, and the current time means no delay.
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? screen_->root : XCB_NONE,
                            int16_t(x), int16_t(y), 0);
        sync();
    }

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// A pattern that is never pure red, so a red pixel on it can only be drawn.
inline QRgb PatternPixel(int x, int y) { return qRgb(x & 255, y & 255, 128 | ((x >> 8) + (y >> 8) * 8)); }

// Blue holds the high bits of the position, so the pattern does not simply repeat every 256
// pixels: (300, 520) gives red 44, green 8 and blue 128 | (1 + 2 * 8) = 145.
inline QImage PatternImage(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = PatternPixel(x, y);
    }
    return img;
}
