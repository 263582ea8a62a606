// Window captures under a real window manager (openbox): the image is the
// active window's outer frame, wherever it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <xcb/xcb.h>

#include "capture/CaptureAction.h"
#include "settings/Options.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/TestScreen.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr int kClientW = 300, kClientH = 200;

class X11WindowCaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        x.setRootPicture([](int, int) { return 0x203040u; });
        settings.screenDir = dir.path().string() + "/";
        settings.jpeg = false;
        win = xcb_generate_id(x.conn());
        const uint32_t values[] = {kGreen};
        xcb_create_window(x.conn(), XCB_COPY_FROM_PARENT, win, x.root(), 400, 300, kClientW, kClientH, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(x.conn(), win);
        x.sync();
        ASSERT_TRUE(waitFor([&] { return !frameExtents().empty(); }, 5000)) << "openbox did not frame the window";
        // Openbox focuses a new window by itself, but not always at once
        // (it may still be starting): ask as a pager would, until it is active.
        ASSERT_TRUE(waitFor(
            [&] {
                if (activeWindow() == win) return true;
                requestActivation();
                return false;
            },
            5000))
            << "openbox did not activate the window";
    }
    void TearDown() override
    {
        xcb_destroy_window(x.conn(), win);
        x.sync();
    }

    xcb_window_t activeWindow()
    {
        auto v = x.property(x.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return v.empty() ? XCB_NONE : v[0];
    }
    void requestActivation()
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = win;
        ev.type = x.atom("_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2;  // source: a pager
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x.conn(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        x.sync();
    }
    // left, right, top, bottom as the window manager reports its frame.
    std::vector<uint32_t> frameExtents() { return x.property(win, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL); }

    // The frame's outer rectangle: the client's place on the root widened
    // by the frame extents. Left, top, width, height.
    std::array<int, 4> expectedFrame()
    {
        auto* t = xcb_translate_coordinates_reply(x.conn(), xcb_translate_coordinates(x.conn(), win, x.root(), 0, 0),
                                                  nullptr);
        const auto e = frameExtents();
        std::array<int, 4> f{t->dst_x - int(e[0]), t->dst_y - int(e[2]), kClientW + int(e[0] + e[1]),
                             kClientH + int(e[2] + e[3])};
        std::free(t);
        return f;
    }
    void moveTo(int left, int top)
    {
        const uint32_t pos[] = {uint32_t(left), uint32_t(top)};
        xcb_configure_window(x.conn(), win, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, pos);
        x.sync();
    }

    X11Probe x;
    ScratchFolder dir;
    Options settings;
    xcb_window_t win = XCB_NONE;
};

}  // namespace

TEST_F(X11WindowCaptureTest, ImageIsTheFrameRectangle)
{
    const auto f = expectedFrame();
    ASSERT_GT(f[3], kClientH) << "openbox should add a title bar";
    const Picture p = readBmp(captureRequest(true, settings, testScreen(), fixedMoment));
    ASSERT_EQ(p.width, f[2]);
    ASSERT_EQ(p.height, f[3]);
    const auto e = frameExtents();
    // The client area sits inside the frame at the extents' offset.
    EXPECT_EQ(p.at(int(e[0]), int(e[2])), kGreen);
    EXPECT_EQ(p.at(int(e[0]) + kClientW - 1, int(e[2]) + kClientH - 1), kGreen);
    EXPECT_NE(p.at(int(e[0]) + kClientW / 2, int(e[2]) - 1), kGreen) << "title bar expected above the client";
}

TEST_F(X11WindowCaptureTest, WindowReachingBeyondTheScreenGivesTheWholeFrameWithWhiteOutside)
{
    moveTo(x.width() - 100, x.height() - 80);
    ASSERT_TRUE(waitFor([&] { return expectedFrame()[0] > x.width() - 200; }, 5000));
    const auto f = expectedFrame();
    ASSERT_GT(f[0] + f[2], x.width()) << "the window manager kept the window on screen";
    const Picture p = readBmp(captureRequest(true, settings, testScreen(), fixedMoment));
    ASSERT_EQ(p.width, f[2]);
    ASSERT_EQ(p.height, f[3]);
    const auto e = frameExtents();
    EXPECT_EQ(p.at(int(e[0]), int(e[2]) + 10), kGreen);
    EXPECT_EQ(p.at(x.width() - f[0], int(e[2]) + 10), kWhite);  // first column off the screen
    EXPECT_EQ(p.at(p.width - 1, p.height - 1), kWhite);
}

TEST_F(X11WindowCaptureTest, CursorIsDrawnAtThePointerRelativeToTheFrame)
{
    const auto f = expectedFrame();
    ASSERT_GT(f[0], 150);
    ASSERT_GT(f[1], 150);
    // Over the root the pointer shows a solid 16x16 square centred on it;
    // over the frame, whatever the window manager picks.
    x.setRootCursor(16, 8, 8, 0xFFFF, 0, 0);
    // Pointer places on the screen; minChanged: the fewest pixels the drawn
    // cursor must change (0: none may change).
    struct Case {
        const char* what;
        int x, y;
        int minChanged;
    };
    const Case cases[] = {
        {"inside the frame", f[0] + 150, f[1] + 100, 10},
        {"just off the frame's corner: clipped by the image", f[0] - 3, f[1] - 3, 25},
        // Near the screen's corner: inside the image if the frame's place were ignored.
        {"away from the window: not in the image", 60, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x.movePointer(c.x, c.y);
        // The window manager picks the pointer's picture (XFixes tells which)
        // and may still change it or redraw its frame (focus, busy cursor):
        // take a moment when both stay put across the pair.
        Picture plain, drawn;
        std::array<int, 4> place{};
        bool steady = false;
        for (int attempt = 0; attempt < 10 && !steady; ++attempt) {
            place = x.cursorPlace();
            settings.drawCursor = false;
            plain = readBmp(captureRequest(true, settings, testScreen(), fixedMoment));
            settings.drawCursor = true;
            drawn = readBmp(captureRequest(true, settings, testScreen(), fixedMoment));
            settings.drawCursor = false;
            steady = x.cursorPlace() == place &&
                     readBmp(captureRequest(true, settings, testScreen(), fixedMoment)).pixels == plain.pixels;
            // While the window manager starts it may still set the root's
            // pointer, or show none yet: a pointer the server itself shows
            // as empty leaves nothing to draw, so wait for a visible one.
            if (steady && c.minChanged > 0 && x.cursorOpaquePixels() == 0) {
                steady = false;
                x.setRootCursor(16, 8, 8, 0xFFFF, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_TRUE(steady) << "the pointer's picture did not settle, or the server shows no visible pointer";
        ASSERT_EQ(drawn.width, f[2]);
        ASSERT_EQ(drawn.height, f[3]);
        ASSERT_EQ(plain.pixels.size(), drawn.pixels.size());
        // Where the pointer's picture covers the screen, moved into the image.
        const int left = place[0] - f[0], top = place[1] - f[1], w = place[2], h = place[3];
        int changed = 0, outside = 0;
        for (int py = 0; py < drawn.height; ++py)
            for (int px = 0; px < drawn.width; ++px)
                if (drawn.at(px, py) != plain.at(px, py)) {
                    ++changed;
                    if (px < left || px >= left + w || py < top || py >= top + h) ++outside;
                }
        if (c.minChanged > 0)
            EXPECT_GE(changed, c.minChanged);
        else
            EXPECT_EQ(changed, 0);
        EXPECT_EQ(outside, 0);
    }
}
