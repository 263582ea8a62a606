// Rect Capture as a user meets it: switched on from the tray menu, the red
// ring follows the pointer moved by XTest, Print Screen captures exactly the
// rectangle, and the window hotkey ends the mode and hides the ring.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"

namespace {

uint32_t patternAt(int x, int y)
{
    return uint32_t((x * 7) & 0xff) << 16 | uint32_t((y * 5) & 0xff) << 8 | uint32_t((x ^ y) & 0x7f);
}

bool ringAt(X11Probe& scr, int l, int t, int w, int h)
{
    const int mx = l + w / 2, my = t + h / 2;
    return scr.pixel(l - 2, my) == 0xff0000 && scr.pixel(l + w, my) == 0xff0000 && scr.pixel(mx, t - 2) == 0xff0000 &&
           scr.pixel(mx, t + h) == 0xff0000 && scr.pixel(l - 1, my) == patternAt(l - 1, my) &&
           scr.pixel(l, my) == patternAt(l, my);
}

TEST(RectCaptureEndToEnd, TrayMenuRingFollowsPointerAndPrintCapturesRectangle)
{
    X11Probe scr;
    scr.setRootPicture(patternAt);  // no ring colour appears in it
    ProgramDriver app;
    app.writeConfig("startwindows=0\n[general]\nfiletype=0\n[rect]\nwidth=300\nheight=200\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    // Open the menu with a click on the icon; the third item (after the
    // title and a separator) is Rect Capture.
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Down Down Return");

    shell("xdotool mousemove 500 400");
    EXPECT_TRUE(waitFor([&] { return ringAt(scr, 350, 300, 300, 200); }, 3000));
    shell("xdotool mousemove 800 600");
    ASSERT_TRUE(waitFor([&] { return ringAt(scr, 650, 500, 300, 200); }, 3000));
    // Pushed back onto the screen at the top-left corner: only the right
    // and bottom lines are visible.
    shell("xdotool mousemove 10 10");
    EXPECT_TRUE(waitFor([&] { return scr.pixel(300, 100) == 0xff0000 && scr.pixel(150, 200) == 0xff0000; }, 3000));

    shell("xdotool mousemove 800 600");
    ASSERT_TRUE(waitFor([&] { return ringAt(scr, 650, 500, 300, 200); }, 3000));
    app.pressKeys("Print");
    ASSERT_TRUE(app.waitForCaptures(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string bmp = app.captures()[0].string();
    ASSERT_EQ(fs::file_size(bmp), 54u + 300 * 200 * 4);
    const Picture shot = readBmp(bmp);
    EXPECT_EQ(shot.width, 300);
    EXPECT_EQ(shot.height, 200);
    {
        SCOPED_TRACE("the rectangle's pixels, without the ring");
        expectPixels(shot, patternAt, 650, 500);
    }

    // The window hotkey ends the mode: the ring goes and stays away.
    app.pressKeys("Scroll_Lock");
    EXPECT_TRUE(waitFor([&] { return scr.pixel(648, 600) == patternAt(648, 600); }, 3000));
    shell("xdotool mousemove 500 400");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(scr.pixel(348, 400), patternAt(348, 400));
}

}  // namespace
