// The tray program as a user meets it: started on an X server with a
// notification-area host, driven by real key presses and clicks.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include "tests/app/ProcessHarness.h"
#include "tests/fixtures/X11Probe.h"

namespace {

bool HasFileWithSuffix(const fs::path& dir, const std::string& suffix)
{
    for (auto& p : FilesIn(dir))
        if (p.string().size() >= suffix.size() && p.string().ends_with(suffix) && fs::file_size(p) > 0) return true;
    return false;
}

TEST(EndToEnd, TrayIconDocksAfterSplashAndHotkeysWrite)
{
    TarnwickProcess app;
    app.WriteConfig();
    app.Start();
    TreeWindow icon;
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(&icon); }, 15000)) << Shell("xwininfo -root -tree");

    // First start: the autostart entry is written (startwindows defaults on).
    std::string entry = ReadFile(app.dir / "config/autostart/Tarnwick.desktop");
    EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;

    Shell("xdotool key Print");
    ASSERT_TRUE(WaitFor([&] { return HasFileWithSuffix(app.Shots(), ".jpg"); }));

    // Scroll Lock captures the active window: a window of its own size.
    Shell(
        "xmessage -geometry 300x120+200+150 -name capturetarget 'window to capture' >/dev/null 2>&1 & sleep 0.5;"
        "xdotool search --name capturetarget windowactivate --sync 2>/dev/null");
    size_t before = FilesIn(app.Shots()).size();
    Shell("xdotool key Scroll_Lock");
    ASSERT_TRUE(WaitFor([&] { return FilesIn(app.Shots()).size() == before + 1; }));
    // Its size is the 300 x 120 window with the window manager's frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string jpeg = ReadFile(FilesIn(app.Shots()).back());  // names sort by capture time
    auto sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    int h = (uint8_t(jpeg[sof + 5]) << 8) | uint8_t(jpeg[sof + 6]);
    int w = (uint8_t(jpeg[sof + 7]) << 8) | uint8_t(jpeg[sof + 8]);
    EXPECT_GT(w, 300);
    EXPECT_LT(w, 340);
    EXPECT_GT(h, 120);
    EXPECT_LT(h, 180);
    Shell("pkill -f capturetarget");
    EXPECT_EQ(app.WaitExit(0), -1) << "the program must still run";
}

// The autostart entry cannot be written (XDG_CONFIG_HOME is a plain file):
// the error box comes up during start-up, and the user takes longer than the
// splash's half second to dismiss it. Start-up must go on afterwards.
TEST(EndToEnd, StartUpErrorBoxKeptOpenPastTheSplash)
{
    TarnwickProcess app;
    app.WriteConfig();
    app.configHome = app.dir / "config-is-a-file";
    std::ofstream(app.configHome) << "not a folder";
    app.Start();
    ASSERT_TRUE(WaitFor([&] { return VisibleTarnwickWindows() == 1; })) << "the error box";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Shell("xdotool key Return");  // the window manager gave the box the focus
    TreeWindow icon;
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(&icon); }, 15000)) << "exit status " << app.WaitExit(0);
    EXPECT_TRUE(WaitFor([&] { return VisibleTarnwickWindows() == 1; }))
        << "the icon alone: the box was shown once and the splash is gone";
    Shell("xdotool key Print");
    EXPECT_TRUE(WaitFor([&] { return HasFileWithSuffix(app.Shots(), ".jpg"); }));
    EXPECT_EQ(app.WaitExit(0), -1) << "the program must still run";
}

TEST(EndToEnd, ExitFromTrayMenuOpenedByClickSavesOptions)
{
    TarnwickProcess app;
    app.WriteConfig("desktopkey=20\n[rect]\nwidth=123\n");
    app.Start();
    TreeWindow icon;
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(&icon); }, 15000));
    ASSERT_FALSE(fs::exists(app.dir / "config.ini.saved"));

    // The menu opens at the pointer; Up from no selection picks the last
    // item, Exit.
    ASSERT_TRUE(OpenTrayMenu(icon));
    Shell("xdotool key Up Return");
    ASSERT_EQ(app.WaitExit(10000), 0);

    std::string ini = ReadFile(app.dir / "config.ini");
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

    TarnwickProcess app;
    app.WriteConfig();
    app.Start();
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(nullptr); }, 15000));
    Shell("xdotool key Print");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(FilesIn(app.Shots()).empty());
    // No message box (its caption would be the application's title).
    EXPECT_EQ(Shell("xdotool search --onlyvisible --name '^[Tt]arnwick$' 2>/dev/null"), "") << "a box appeared";
    // The window hotkey still works.
    Shell("xdotool key Scroll_Lock");
    EXPECT_TRUE(WaitFor([&] { return !FilesIn(app.Shots()).empty(); }));
}

TEST(EndToEnd, CaptureFailureIsShownAndProgramCarriesOn)
{
    TarnwickProcess app;
    // The screenshot folder cannot be created: its parent is a file.
    std::ofstream(app.dir / "afile") << "x";
    std::ofstream(app.dir / "config.ini")
        << "[settings]\nstartwindows=0\nscreendir=" << (app.dir / "afile").string() << "/shots/\n";
    app.Start();
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(nullptr); }, 15000));
    Shell("xdotool key Print");
    ASSERT_TRUE(WaitFor([] { return !Shell("xdotool search --onlyvisible --name '^tarnwick$'").empty(); }));
    Shell("xdotool key Return");
    EXPECT_TRUE(WaitFor([] { return Shell("xdotool search --onlyvisible --name '^tarnwick$'").empty(); }));
    EXPECT_EQ(app.WaitExit(300), -1) << "the program must still run";
    EXPECT_EQ(FilesIn(app.dir).size(), 5u) << "nothing written beside the folder";
}

TEST(EndToEnd, SecondCopyRefusesToStart)
{
    TarnwickProcess first;
    first.WriteConfig();
    first.Start();
    ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(nullptr); }, 15000));

    // The second copy shares the first one's runtime folder (same user session).
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", (first.dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (first.dir / "run").c_str(), 1);
        std::string exe = (first.dir / "tarnwick").string();
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    // It says so in a box; close the box and it ends with a failure status.
    ASSERT_TRUE(WaitFor([] { return !Shell("xdotool search --onlyvisible --name '^Tarnwick$|^tarnwick$'").empty(); }));
    Shell("xdotool key Return");
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(first.WaitExit(0), -1);
}

}  // namespace
