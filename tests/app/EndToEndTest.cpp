// The tray program as a user meets it: started on an X server with a
// notification-area host, driven by real key presses and clicks.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <xcb/xcb.h>

#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"

namespace {

bool hasFileWithSuffix(const fs::path& dir, const std::string& suffix)
{
    for (auto& p : filesIn(dir))
        if (p.string().size() >= suffix.size() && p.string().ends_with(suffix) && fs::file_size(p) > 0) return true;
    return false;
}

TEST(EndToEnd, TrayIconDocksAfterSplashAndHotkeysWrite)
{
    ProgramDriver app;
    app.writeConfig();
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon()) << shell("xwininfo -root -tree");

    // First start: the autostart entry is written (startwindows defaults on).
    std::string entry = readFile(app.dir() / "config/autostart/Tarnwick.desktop");
    EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;

    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return hasFileWithSuffix(app.shots(), ".jpg"); }));

    // Scroll Lock captures the active window: a window of its own size.
    shell(
        "xmessage -geometry 300x120+200+150 -name capturetarget 'window to capture' >/dev/null 2>&1 & sleep 0.5;"
        "xdotool search --name capturetarget windowactivate --sync 2>/dev/null");
    size_t before = app.captures().size();
    app.pressKeys("Scroll_Lock");
    ASSERT_TRUE(app.waitForCaptures(before + 1));
    // Its size is the 300 x 120 window with the window manager's frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto [w, h] = imageSize(readFile(app.captures().back()));
    EXPECT_GT(w, 300);
    EXPECT_LT(w, 340);
    EXPECT_GT(h, 120);
    EXPECT_LT(h, 180);
    shell("pkill -f capturetarget");
    EXPECT_EQ(app.waitExit(0), -1) << "the program must still run";
}

// The autostart entry cannot be written (XDG_CONFIG_HOME is a plain file):
// the error box comes up during start-up, and the user takes longer than the
// splash's half second to dismiss it. Start-up must go on afterwards.
TEST(EndToEnd, StartUpErrorBoxKeptOpenPastTheSplash)
{
    ProgramDriver app;
    app.writeConfig();
    const fs::path configHome = app.dir() / "config-is-a-file";
    std::ofstream(configHome) << "not a folder";
    app.setEnvironment("XDG_CONFIG_HOME", configHome.string());
    app.start();
    ASSERT_TRUE(waitFor([&] { return X11Desktop::visibleProgramWindows() == 1; })) << "the error box";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    app.pressKeys("Return");  // the window manager gave the box the focus
    ASSERT_TRUE(app.waitForTrayIcon()) << "exit status " << app.waitExit(0);
    EXPECT_TRUE(waitFor([&] { return X11Desktop::visibleProgramWindows() == 1; }))
        << "the icon alone: the box was shown once and the splash is gone";
    app.pressKeys("Print");
    EXPECT_TRUE(waitFor([&] { return hasFileWithSuffix(app.shots(), ".jpg"); }));
    EXPECT_EQ(app.waitExit(0), -1) << "the program must still run";
}

TEST(EndToEnd, ExitFromTrayMenuOpenedByClickSavesOptions)
{
    ProgramDriver app;
    app.writeConfig("desktopkey=20\n[rect]\nwidth=123\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    ASSERT_FALSE(fs::exists(app.dir() / "config.ini.saved"));

    // The menu opens at the pointer; Up from no selection picks the last
    // item, Exit.
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Up Return");
    ASSERT_EQ(app.waitExit(10000), 0);

    std::string ini = readFile(app.dir() / "config.ini");
    EXPECT_NE(ini.find("[general]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("compression=8"), std::string::npos) << ini;
    EXPECT_NE(ini.find("width=123"), std::string::npos) << ini;
    EXPECT_NE(ini.find("drawborder=1"), std::string::npos) << ini;
}

TEST(EndToEnd, KeyHeldByAnotherProgramLeavesHotkeyDeadWithoutMessage)
{
    // Another client holds Print Screen before Tarnwick starts.
    X11Probe other;
    ASSERT_TRUE(other.grabKey(XK_Print, XCB_MOD_MASK_ANY));

    ProgramDriver app;
    app.writeConfig();
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(app.captures().empty());
    // No message box (its caption would be the application's title).
    EXPECT_FALSE(app.messageBoxShown()) << "a box appeared";
    // The window hotkey still works.
    app.pressKeys("Scroll_Lock");
    EXPECT_TRUE(waitFor([&] { return !app.captures().empty(); }));
}

TEST(EndToEnd, CaptureFailureIsShownAndProgramCarriesOn)
{
    ProgramDriver app;
    // The screenshot folder cannot be created: its parent is a file.
    std::ofstream(app.dir() / "afile") << "x";
    std::ofstream(app.dir() / "config.ini")
        << "[settings]\nstartwindows=0\nscreendir=" << (app.dir() / "afile").string() << "/shots/\n";
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    const auto beside = filesIn(app.dir());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.messageBoxShown(); }));
    app.pressKeys("Return");
    EXPECT_TRUE(waitFor([&] { return !app.messageBoxShown(); }));
    EXPECT_EQ(app.waitExit(300), -1) << "the program must still run";
    EXPECT_EQ(filesIn(app.dir()), beside) << "nothing written beside the folder";
}

TEST(EndToEnd, SecondCopyRefusesToStart)
{
    ProgramDriver first;
    first.writeConfig();
    first.start();
    ASSERT_TRUE(first.waitForTrayIcon());

    // The second copy shares the first one's runtime folder (same user session).
    const pid_t pid = first.launch();
    // It says so in a box; close the box and it ends with a failure status.
    ASSERT_TRUE(waitFor([&] { return first.messageBoxShown(); }));
    first.pressKeys("Return");
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(first.waitExit(0), -1);
}

}  // namespace
