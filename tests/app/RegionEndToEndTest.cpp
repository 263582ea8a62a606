// Picking a region on the spot with the real programs on X11: the one-shot
// command and the running program (over the bus and from its hotkey) show the
// frozen desktop, the pointer and keys are driven through XTest, and the file
// holds exactly the frozen pixels of what was picked.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "hotkeys/VirtKeys.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"

namespace {

constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b;

uint32_t patternAt(int x, int y)
{
    return uint32_t((x * 7) & 0xff) << 16 | uint32_t((y * 5) & 0xff) << 8 | uint32_t((x ^ y) & 0x7f);
}

uint32_t changedAt(int, int)
{
    return 0x00ff00ff;
}

bool pickerShown()
{
    return !shell("xdotool search --onlyvisible --name '^Capture Region$' 2>/dev/null").empty();
}

class RegionEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        x.setRootPicture(patternAt);
        app.writeConfig("startwindows=0\nregionkey=" + std::to_string(int(vkF9)) + "\n[general]\nfiletype=0\n");
    }

    // Runs the command while the test drives the picker.
    std::future<ProgramDriver::Command> capture(const std::string& args = "capture region")
    {
        return std::async(std::launch::async, [this, args] { return app.run(args); });
    }

    // The command's end; a picker that stays up fails the test and is closed
    // with Escape so that the test ends.
    ProgramDriver::Command finish(std::future<ProgramDriver::Command>& done)
    {
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the picker did not end";
            x.tapKey(kEscape);
        }
        return done.get();
    }

    // Waits for the picker, then changes the desktop under it: what is
    // captured must still be what was frozen.
    void waitForPicker()
    {
        ASSERT_TRUE(waitFor(pickerShown, 15000)) << "the region picker did not show";
        // Drawn (the darkened desktop) means it has the keyboard too.
        ASSERT_TRUE(waitFor([&] { return x.pixel(5, 5) != patternAt(5, 5); }, 5000)) << "the picker did not draw";
        x.setRootPicture(changedAt);
    }

    // Even pixels only: with Qt scaling by 2 a widget sees whole units, so the
    // mouse lands on even pixels there (the arrow keys reach the others).
    void drag(int x0, int y0, int x1, int y1)
    {
        x.movePointer(x0, y0);
        x.press();
        x.movePointer((x0 + x1) / 2, (y0 + y1) / 2);
        x.movePointer(x1, y1);
        x.release();
        x.sync();
    }

    void expectRegion(const std::string& path, int left, int top, int width, int height)
    {
        const Picture shot = readBmp(path);
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
        expectPixels(shot, patternAt, left, top);
    }

    X11Probe x;
    ProgramDriver app;
};

TEST_F(RegionEndToEnd, OneShotDragAndEnterWritesTheFrozenPixels)
{
    auto done = capture();
    waitForPicker();
    drag(600, 300, 898, 498);
    x.tapKey(kReturn);
    const ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(app.captures().size(), 1u);
    EXPECT_EQ(r.out, app.captures()[0].string() + "\n");
    expectRegion(app.captures()[0].string(), 600, 300, 299, 199);
    EXPECT_FALSE(pickerShown());
}

// The delay comes before the freeze: what the desktop shows after it is
// what is picked from.
TEST_F(RegionEndToEnd, OneShotDelayComesBeforeTheDesktopIsFrozen)
{
    x.setRootPicture(changedAt);
    auto done = capture("capture region --delay 2");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.setRootPicture(patternAt);
    waitForPicker();
    drag(600, 300, 898, 498);
    x.tapKey(kReturn);
    const ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    expectRegion(app.captures().at(0).string(), 600, 300, 299, 199);
}

TEST_F(RegionEndToEnd, ArrowKeysMoveAndShiftArrowsResizeBeforeTaking)
{
    auto done = capture();
    waitForPicker();
    drag(600, 300, 898, 498);
    shell("xdotool key Right Down Down shift+Right shift+Right shift+Up");
    x.tapKey(kReturn);
    const ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    expectRegion(app.captures().at(0).string(), 601, 302, 301, 198);
}

struct CancelCase {
    const char* name;
    bool rightClick;
};

class RegionCancel : public RegionEndToEnd, public testing::WithParamInterface<CancelCase> {};

TEST_P(RegionCancel, PrintsCancelledWithItsOwnExitCodeAndWritesNothing)
{
    auto done = capture();
    waitForPicker();
    drag(600, 300, 898, 498);  // a selection made first is dropped too
    if (GetParam().rightClick) {
        x.press(3);
        x.release(3);
        x.sync();
    } else {
        x.tapKey(kEscape);
    }
    const ProgramDriver::Command r = finish(done);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "cancelled\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(app.captures().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, RegionCancel,
                         testing::Values(CancelCase{"Escape", false}, CancelCase{"RightClick", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegionEndToEnd, AClickWithoutADragTakesTheWindowFrameUnderIt)
{
    // A framed window of one colour, its frame's place asked of the server.
    const xcb_window_t win = xcb_generate_id(x.conn());
    const uint32_t green[] = {0x00ff00};
    xcb_create_window(x.conn(), XCB_COPY_FROM_PARENT, win, x.root(), 500, 400, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, green);
    xcb_map_window(x.conn(), win);
    x.sync();
    ASSERT_TRUE(waitFor([&] { return x.property(win, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4; }, 5000));
    const auto e = x.property(win, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    auto* t =
        xcb_translate_coordinates_reply(x.conn(), xcb_translate_coordinates(x.conn(), win, x.root(), 0, 0), nullptr);
    ASSERT_NE(t, nullptr);
    const int left = t->dst_x - int(e[0]), top = t->dst_y - int(e[2]);
    const int width = 300 + int(e[0] + e[1]), height = 200 + int(e[2] + e[3]);
    const int clientX = t->dst_x, clientY = t->dst_y;
    std::free(t);

    auto done = capture();
    waitForPicker();
    x.movePointer(clientX + 150, clientY + 100);
    x.press();
    x.release();
    x.sync();
    x.tapKey(kReturn);
    const ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    const Picture shot = readBmp(app.captures().at(0).string());
    EXPECT_EQ(shot.width, width);
    EXPECT_EQ(shot.height, height);
    EXPECT_EQ(shot.at(int(e[0]) + 150, int(e[2]) + 100), 0x00ff00u)
        << "the client's pixels, frame at " << left << "," << top;
    xcb_destroy_window(x.conn(), win);
    x.sync();
}

TEST_F(RegionEndToEnd, TheRunningProgramPicksForTheCommandAndForItsHotkey)
{
    app.start();
    ASSERT_TRUE(app.waitForBus());
    ASSERT_TRUE(app.waitForTrayIcon()) << "the splash closes as the icon shows";

    auto done = capture();
    waitForPicker();
    drag(600, 300, 898, 498);
    x.tapKey(kReturn);
    ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(app.captures().size(), 1u);
    EXPECT_EQ(r.out, app.captures()[0].string() + "\n");
    expectRegion(app.captures()[0].string(), 600, 300, 299, 199);

    x.setRootPicture(patternAt);
    auto cancelled = capture();
    waitForPicker();
    x.tapKey(kEscape);
    r = finish(cancelled);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "cancelled\n");

    // The tray menu's item opens it too (above Copy image, History… and Exit).
    x.setRootPicture(patternAt);
    ASSERT_TRUE(waitFor([] { return !pickerShown(); }, 5000));
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Up Up Up Up Return");
    waitForPicker();
    x.tapKey(kEscape);
    ASSERT_TRUE(waitFor([] { return !pickerShown(); }, 5000));
    EXPECT_EQ(app.captures().size(), 1u);

    // The Region hotkey (F9 in this config) takes the same path as the others.
    x.setRootPicture(patternAt);
    app.pressKeys("F9");
    waitForPicker();
    drag(100, 600, 198, 648);
    x.tapKey(kReturn);
    ASSERT_TRUE(app.waitForCaptures(2));
    // The file is there before all of it is written.
    EXPECT_TRUE(waitFor([&] { return fs::file_size(app.captures()[1]) == 54u + 99 * 49 * 4; }, 5000));
    expectRegion(app.captures()[1].string(), 100, 600, 99, 49);
}

}  // namespace
