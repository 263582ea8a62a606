// The running program driven over the session bus: the launcher (and the
// tray program's executable, which takes the same commands) as a client
// (`capture`, `settings`, `quit`) and `gdbus` as any other caller. Runs on
// a private bus and X server (with-xvfb --bus).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "tests/app/RunningApp.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace {

using Command = ProgramDriver::Command;

// A client started as a user's shell would, with `env` for env(1).
Command runClient(const ProgramDriver& app, const std::string& args, const std::string& env = "",
                  const std::string& program = "tarnwick")
{
    return app.run(args, {.env = env, .program = program, .wrap = ""});
}

// The JPEG's quality, told by the first entry of its luminance table as
// libjpeg scales the standard table (16) for a quality.
int jpegQualityOf(const std::string& bytes)
{
    const auto dqt = bytes.find("\xFF\xDB");
    if (dqt == std::string::npos || dqt + 5 >= bytes.size()) return 0;
    const int dc = uint8_t(bytes[dqt + 5]);
    for (int q = 1; q <= 100; ++q) {
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        if (std::clamp((16 * scale + 50) / 100, 1, 255) == dc) return q;  // the first quality giving it
    }
    return 0;
}

// The capture's path from a successful client run, with its file complete.
std::string capturedFile(const ProgramDriver& app, const Command& r)
{
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    if (r.out.empty() || r.out.back() != '\n') return {};
    const std::string path = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(fs::path(path).parent_path(), app.shots()) << path;
    return path;
}

TEST(BusEndToEnd, CaptureWritesWithTheProgramsOptionsAndTheOverrideForThisCaptureOnly)
{
    RunningApp app("[general]\nfiletype=1\ncompression=3\n");
    struct Case {
        std::string args;
        std::string suffix;
        int quality;  // 0: a BMP
    } cases[] = {
        {"capture screen", ".jpg", 30},      {"capture screen --quality 90", ".jpg", 90},
        {"capture screen --bmp", ".bmp", 0}, {"capture screen --bmp --quality 50", ".bmp", 0},
        {"capture screen", ".jpg", 30},  // the overrides left nothing behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string path = capturedFile(app, runClient(app, c.args));
        ASSERT_TRUE(path.ends_with(c.suffix)) << path;
        const std::string bytes = readFile(path);
        EXPECT_EQ(imageSize(bytes), std::make_pair(1920, 1080));
        if (c.quality) {
            EXPECT_EQ(jpegQualityOf(bytes), c.quality);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // names differ by the millisecond
    }
    EXPECT_EQ(app.captures().size(), std::size(cases));
    EXPECT_FALSE(app.messageBoxShown());
}

TEST(BusEndToEnd, RectAndWindowCapturesKeepOrEndRectCaptureModeAsTheHotkeysDo)
{
    RunningApp app("[general]\nfiletype=0\n[rect]\nfollowmouse=0\nx=100\ny=50\nwidth=200\nheight=100\n");
    auto sizeOf = [&](const std::string& args) { return imageSize(readFile(capturedFile(app, runClient(app, args)))); };
    auto printSize = [&] {
        const size_t before = app.captures().size();
        app.pressKeys("Print");
        if (!waitFor([&] { return app.captures().size() == before + 1; })) return std::make_pair(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return imageSize(readFile(app.captures().back()));
    };
    const auto screen = std::make_pair(1920, 1080), rect = std::make_pair(200, 100);

    // Mode off: a rect capture takes the rectangle and leaves the mode off.
    EXPECT_EQ(sizeOf("capture rect"), rect);
    EXPECT_EQ(printSize(), screen);

    // Mode on (the menu's third item): screen takes the screen, rect the
    // rectangle, and the mode stays on.
    ASSERT_TRUE(app.waitForTrayIcon(0));
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Down Down Return");
    ASSERT_EQ(printSize(), rect);
    EXPECT_EQ(sizeOf("capture screen"), screen);
    EXPECT_EQ(sizeOf("capture rect"), rect);
    EXPECT_EQ(printSize(), rect);

    // A window capture takes the active window and ends the mode.
    const std::string target = shell(
        "xmessage -geometry 300x120+200+150 -name bustarget 'window to capture' "
        ">/dev/null 2>&1 & echo $!");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shell("xdotool search --name bustarget windowactivate --sync 2>/dev/null");
    const auto window = sizeOf("capture window");
    EXPECT_GT(window.first, 300);
    EXPECT_LT(window.first, 340);
    EXPECT_EQ(printSize(), screen);
    shell("kill " + target);
}

TEST(BusEndToEnd, FailedCaptureGoesToTheCallerAndNoBoxIsShown)
{
    ProgramDriver app;
    std::ofstream(app.dir() / "afile") << "x";  // the screenshot folder's parent is a file
    std::ofstream(app.dir() / "config.ini")
        << "[settings]\nstartwindows=0\nscreendir=" << (app.dir() / "afile").string() << "/shots/\n";
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    ASSERT_TRUE(app.waitForBus(10000));
    const Command r = runClient(app, "capture screen");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find((app.dir() / "afile").string()), std::string::npos) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(app.messageBoxShown());
    EXPECT_EQ(app.waitExit(0), -1) << "the program must still run";
}

TEST(BusEndToEnd, SettingsShowsTheWindowAndQuitSavesAndEnds)
{
    RunningApp app("[rect]\nwidth=123\n");
    ASSERT_EQ(shell("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null"), "");
    const Command shown = runClient(app, "settings");
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, "");
    EXPECT_TRUE(waitFor([] { return !shell("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null").empty(); }));

    // A save that fails is returned to the caller; the program stays.
    fs::rename(app.dir() / "config.ini", app.dir() / "config.kept");
    fs::create_directory(app.dir() / "config.ini");
    const Command refused = runClient(app, "quit");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("Unable to write to"), std::string::npos) << refused.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(app.messageBoxShown());
    EXPECT_EQ(app.waitExit(0), -1) << "the program must still run";

    fs::remove(app.dir() / "config.ini");
    fs::rename(app.dir() / "config.kept", app.dir() / "config.ini");
    const Command quit = runClient(app, "quit");
    EXPECT_EQ(quit.code, 0) << quit.err;
    EXPECT_EQ(app.waitExit(10000), 0);
    const std::string ini = readFile(app.dir() / "config.ini");
    EXPECT_NE(ini.find("[general]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("width=123"), std::string::npos) << ini;
}

TEST(BusEndToEnd, OtherCallersSeeTheInterfaceAndGetItsErrors)
{
    RunningApp app("");
    const std::string dest = " --session --dest " + app.busName() + " --object-path /org/tarnwick/Tarnwick";
    const std::string intro = shell("gdbus introspect" + dest + " 2>&1");
    for (const char* member : {"interface org.tarnwick.Tarnwick1", "Capture(in  s kind,", "in  s format,",
                               "in  i quality,", "out s ", "ShowSettings();", "Quit();"})
        EXPECT_NE(intro.find(member), std::string::npos) << member << "\n" << intro;

    const std::string call = "gdbus call" + dest + " --method org.tarnwick.Tarnwick1.Capture ";
    const std::string written = shell(call + "screen jpeg 0 2>&1");
    EXPECT_NE(written.find(app.shots().string()), std::string::npos) << written;
    for (const char* bad : {"desktop '' 0", "screen png 0", "screen '' 101"}) {
        const std::string answer = shell(call + bad + " 2>&1");
        EXPECT_NE(answer.find("org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << bad << ": " << answer;
    }
    EXPECT_EQ(app.captures().size(), 1u);
}

TEST(BusEndToEnd, CaptureIsMadeByTheCommandWhenTheRunningProgramIsOutOfReach)
{
    RunningApp app("[general]\nfiletype=1\ncompression=3\n");
    // The launcher, as a user types `tarnwick`, with the tray program beside it.
    struct Case {
        std::string name, env, wrap, why;
    } cases[] = {
        {"no session bus", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-session-bus", "", "no session bus ("},
        {"a session bus without the program", "", "dbus-run-session --", "it is not on this session bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Command r = app.run("capture screen", {.env = c.env, .program = "tarnwick", .wrap = c.wrap});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("Tarnwick is running but cannot be reached: " + c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("makes the capture itself"), std::string::npos) << r.err;
        ASSERT_TRUE(r.out.ends_with(".jpg\n")) << r.out;
        const std::string path = r.out.substr(0, r.out.size() - 1);
        EXPECT_EQ(fs::path(path).parent_path(), app.shots());
        const std::string bytes = readFile(path);
        EXPECT_EQ(imageSize(bytes), std::make_pair(1920, 1080));
        EXPECT_EQ(jpegQualityOf(bytes), 30);  // config.ini's options
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(app.captures().size(), std::size(cases));
    EXPECT_FALSE(app.messageBoxShown());
    EXPECT_EQ(app.waitExit(0), -1) << "the program must still run";

    // A command only the program can carry out still fails.
    const Command settings = app.run("settings", {.env = cases[0].env, .program = "tarnwick", .wrap = ""});
    EXPECT_EQ(settings.code, 1);
    EXPECT_NE(settings.err.find("Tarnwick cannot be reached: no session bus"), std::string::npos) << settings.err;
}

TEST(BusEndToEnd, CommandsWithoutAProgramOrBusOrWithBadArguments)
{
    ProgramDriver app;  // not started
    const std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-session-bus";
    struct Case {
        std::string args, env;
        int code;
        std::string err;
        std::string program = "tarnwick";
    } cases[] = {
        {"settings", "", 1, "Tarnwick is not running.\n"},
        {"quit", "", 1, "Tarnwick is not running.\n"},
        {"settings", "", 1, "Tarnwick is not running.\n", "tarnwick-tray"},
        // The launcher makes this one itself when no program runs.
        {"capture screen", "", 1, "Tarnwick is not running.\n", "tarnwick-tray"},
        {"settings", noBus, 1, "Tarnwick cannot be reached: no session bus ("},
        {"quit", noBus, 1, "Tarnwick cannot be reached: no session bus (", "tarnwick-tray"},
        {"settings", "-u DISPLAY", 1, "Tarnwick cannot be reached: DISPLAY is not set."},
        {"capture", "", 2, "capture needs screen, window, rect or region\nusage: tarnwick"},
        {"capture screen --quality 5", "", 2, "usage:"},
        {"quit now", "", 2, "usage:"},
        {"quit now", "", 2, "usage:", "tarnwick-tray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Command r = runClient(app, c.args, c.env, c.program);
        EXPECT_EQ(r.code, c.code) << c.args << " " << c.env;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << " " << c.env << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(app.shots()));
}

// Passing a command on is the launcher's own work: it loads no Qt for it
// (the dynamic loader lists every library it opens).
TEST(BusEndToEnd, TheLauncherReachesTheProgramWithoutLoadingQt)
{
    RunningApp app("[general]\nfiletype=1\n");
    for (const char* args : {"capture screen", "settings", "quit"}) {
        SCOPED_TRACE(args);
        const Command r = runClient(app, args, "LD_DEBUG=files");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("file=libc.so.6"), std::string::npos) << "the loader said nothing:\n" << r.err;
        EXPECT_EQ(r.err.find("libQt6"), std::string::npos) << r.err;
    }
    EXPECT_EQ(app.captures().size(), 1u);
    EXPECT_EQ(app.waitExit(10000), 0);
}

// The answer is all a command prints: Qt's warnings about its own types
// ("Trying to construct an instance of an invalid type") came with a
// quarter of the calls here, so a score of them shows it.
TEST(BusEndToEnd, ACommandPrintsItsAnswerAndNothingElse)
{
    ProgramDriver app;  // not started
    for (int i = 0; i < 12; ++i)
        for (const char* args : {"quit", "settings"}) {
            const Command r = runClient(app, args);
            EXPECT_EQ(r.err, "Tarnwick is not running.\n") << args;
        }
}

}  // namespace
