// Screen captures of one monitor, through the one-shot command, the running
// program over the bus and the Print key, on an X server of two monitors
// (tests/x11/with-xorg-dummy: DUMMY0 800x600+0+0, DUMMY1 640x480+800+300,
// primary). The root carries a picture whose every pixel tells its place,
// so a capture shows which part of the desktop it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/ScreenGeometry.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"

namespace {

using Command = ProgramDriver::Command;

uint32_t pattern(int x, int y)
{
    return uint32_t((x * 13 + y * 7) & 0xFF) << 16 | uint32_t((x >> 3) & 0xFF) << 8 | uint32_t((y >> 2) & 0xFF);
}

const ScreenRect kLeft{0, 0, 800, 600}, kRight{800, 300, 640, 480}, kAll{0, 0, 1440, 900};

// The notification area's bar (trayer) stands at the bottom right of the
// first monitor: what it covers is not compared.
const ScreenRect kBar{600, 560, 200, 40};

// The capture shows `area` of the desktop.
void expectArea(const std::string& file, const ScreenRect& area)
{
    const Picture p = readBmp(file);
    ASSERT_EQ(p.width, area.width) << file;
    ASSERT_EQ(p.height, area.height) << file;
    const auto seen = [&p, &area](int x, int y) {
        const bool underBar = x >= kBar.left && x < kBar.right() && y >= kBar.top && y < kBar.bottom();
        return underBar ? p.at(x - area.left, y - area.top) : pattern(x, y);
    };
    expectPixels(p, seen, area.left, area.top);
}

class MonitorsEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        x = new X11Probe;
        x->setRootPicture(pattern);
    }
    static void TearDownTestSuite() { delete x; }

    static X11Probe* x;
    ProgramDriver app;
};
X11Probe* MonitorsEndToEnd::x = nullptr;

TEST_F(MonitorsEndToEnd, OneShotTakesTheMonitorAskedFor)
{
    struct Case {
        std::string config;  // [settings] lines
        std::string args;
        int pointerX, pointerY;
        ScreenRect area;
    };
    const Case cases[] = {
        {"", "", 5, 5, kRight},  // the primary monitor, as always
        {"", "--monitor primary", 5, 5, kRight},
        {"", "--monitor DUMMY0", 900, 400, kLeft},
        {"", "--monitor DUMMY1", 5, 5, kRight},
        {"", "--monitor all", 5, 5, kAll},
        {"", "--monitor pointer", 100, 100, kLeft},
        {"", "--monitor pointer", 1439, 779, kRight},
        {"monitor=DUMMY0\n", "", 5, 5, kLeft},
        {"monitor=pointer\n", "", 810, 310, kRight},
        {"monitor=DUMMY0\n", "--monitor all", 5, 5, kAll},  // the command's word wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config + c.args);
        app.writeConfig(c.config);
        x->movePointer(c.pointerX, c.pointerY);
        const std::string file = (app.dir() / "monitor.bmp").string();
        const Command r = app.run("capture screen --bmp --output " + file + " " + c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        expectArea(file, c.area);
    }
}

TEST_F(MonitorsEndToEnd, UnknownMonitorNamesTheMonitorsAndWritesNothing)
{
    for (const std::string& how : {std::string("--monitor HDMI-7"), std::string("")}) {
        SCOPED_TRACE(how);
        app.writeConfig(how.empty() ? "monitor=HDMI-7\n" : "");
        const Command r = app.run("capture screen --bmp --output " + (app.dir() / "none.bmp").string() + " " + how);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err,
                  "There is no monitor named 'HDMI-7'; the monitors are: DUMMY1, DUMMY0, or primary, pointer, all\n");
        EXPECT_FALSE(fs::exists(app.dir() / "none.bmp"));
    }
}

TEST_F(MonitorsEndToEnd, RunningProgramTakesTheMonitorFromTheCommandAndItsOptions)
{
    app.writeConfig("startwindows=0\nmonitor=DUMMY0\n[general]\nfiletype=0\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    ASSERT_TRUE(app.waitForBus(10000));

    auto captured = [&](const std::string& args) {
        const Command r = app.run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out.empty() ? std::string() : r.out.substr(0, r.out.size() - 1);
    };
    expectArea(captured("capture screen"), kLeft);  // config.ini's monitor
    x->movePointer(1000, 500);
    expectArea(captured("capture screen --monitor pointer"), kRight);
    expectArea(captured("capture screen --monitor all"), kAll);

    // The Print key takes config.ini's monitor too.
    const size_t before = app.captures().size();
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.captures().size() == before + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    expectArea(app.captures().back().string(), kLeft);

    const Command wrong = app.run("capture screen --monitor HDMI-7");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("There is no monitor named 'HDMI-7'; the monitors are: DUMMY1, DUMMY0"), std::string::npos)
        << wrong.err;
}

}  // namespace
