// Rect Capture as a user meets it: switched on from the tray menu, the red
// ring follows the pointer moved by XTest, Print Screen captures exactly the
// rectangle, and the window hotkey ends the mode and hides the ring.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>

#include "ProcessHarness.h"

namespace {

uint32_t PatternAt(int x, int y) { return uint32_t((x * 7) & 0xff) << 16 | uint32_t((y * 5) & 0xff) << 8 | uint32_t((x ^ y) & 0x7f); }

struct Screen {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~Screen() { xcb_disconnect(c); }

    // A picture on the root window that no ring colour appears in.
    void PaintPattern()
    {
        int w = s->width_in_pixels, h = s->height_in_pixels;
        xcb_pixmap_t pm = xcb_generate_id(c);
        xcb_create_pixmap(c, s->root_depth, pm, s->root, w, h);
        xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pm, 0, nullptr);
        const int rows = 32;
        std::vector<uint32_t> strip(size_t(w) * rows);
        for (int y0 = 0; y0 < h; y0 += rows) {
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x) strip[size_t(y) * w + x] = PatternAt(x, y0 + y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pm, gc, w, rows, 0, y0, 0, s->root_depth,
                          uint32_t(strip.size() * 4), reinterpret_cast<const uint8_t*>(strip.data()));
        }
        xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXMAP, &pm);
        xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
        xcb_free_pixmap(c, pm);
        xcb_free_gc(c, gc);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // The screen's pixel (x, y) as 0xRRGGBB.
    uint32_t Pixel(int x, int y)
    {
        auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        uint32_t v = 0;
        if (r) std::memcpy(&v, xcb_get_image_data(r), 4);
        free(r);
        return v & 0xffffff;
    }
};

bool RingAt(Screen& scr, int l, int t, int w, int h)
{
    const int mx = l + w / 2, my = t + h / 2;
    return scr.Pixel(l - 2, my) == 0xff0000 && scr.Pixel(l + w, my) == 0xff0000 && scr.Pixel(mx, t - 2) == 0xff0000 &&
           scr.Pixel(mx, t + h) == 0xff0000 && scr.Pixel(l - 1, my) == PatternAt(l - 1, my) &&
           scr.Pixel(l, my) == PatternAt(l, my);
}

TEST(RectCaptureEndToEnd, TrayMenuRingFollowsPointerAndPrintCapturesRectangle)
{
    Screen scr;
    scr.PaintPattern();
    TarnwickProcess app;
    app.WriteConfig("startwindows=0\n[general]\nfiletype=0\n[rect]\nwidth=300\nheight=200\n");
    app.Start();
    TreeWindow icon;
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(&icon); }, 15000));

    // Open the menu with a click on the icon; the third item (after the
    // title and a separator) is Rect Capture.
    ASSERT_TRUE(OpenTrayMenu(icon));
    Shell("xdotool key Down Down Return");

    Shell("xdotool mousemove 500 400");
    EXPECT_TRUE(WaitFor([&] { return RingAt(scr, 350, 300, 300, 200); }, 3000));
    Shell("xdotool mousemove 800 600");
    ASSERT_TRUE(WaitFor([&] { return RingAt(scr, 650, 500, 300, 200); }, 3000));
    // Pushed back onto the screen at the top-left corner: only the right
    // and bottom lines are visible.
    Shell("xdotool mousemove 10 10");
    EXPECT_TRUE(WaitFor([&] { return scr.Pixel(300, 100) == 0xff0000 && scr.Pixel(150, 200) == 0xff0000; }, 3000));

    Shell("xdotool mousemove 800 600");
    ASSERT_TRUE(WaitFor([&] { return RingAt(scr, 650, 500, 300, 200); }, 3000));
    Shell("xdotool key Print");
    ASSERT_TRUE(WaitFor([&] { return FilesIn(app.Shots()).size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string bmp = ReadFile(FilesIn(app.Shots())[0]);
    ASSERT_EQ(bmp.size(), 54u + 300 * 200 * 4);
    int32_t w, h;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            uint32_t px;
            std::memcpy(&px, bmp.data() + 54 + (size_t(199 - y) * 300 + x) * 4, 4);
            wrong += (px & 0xffffff) != PatternAt(650 + x, 500 + y);
        }
    EXPECT_EQ(wrong, 0) << "the rectangle's pixels, without the ring";

    // The window hotkey ends the mode: the ring goes and stays away.
    Shell("xdotool key Scroll_Lock");
    EXPECT_TRUE(WaitFor([&] { return scr.Pixel(648, 600) == PatternAt(648, 600); }, 3000));
    Shell("xdotool mousemove 500 400");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(scr.Pixel(348, 400), PatternAt(348, 400));
}

}  // namespace
