// The running program in a Wayland session with a notification-area host
// (swaybar): its StatusNotifierItem and exported menu, whose Exit saves the
// options, and an uploaded link that reaches the clipboard through the
// wl-clipboard tools.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <regex>
#include <thread>

#include "tests/wayland/WaylandHarness.h"

namespace {

// The bus name of the one registered item ("" while there is none).
std::string RegisteredItem()
{
    const std::string items = Shell(
        "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher "
        "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "
        "RegisteredStatusNotifierItems 2>/dev/null");
    std::smatch m;
    if (!std::regex_search(items, m, std::regex("'([^'/]+)/"))) return {};
    return m[1];
}

TEST(WaylandTray, ItemIsRegisteredAndItsMenusExitSavesTheOptions)
{
    Program app;
    ASSERT_FALSE(fs::exists(app.dir / "config.ini"));
    app.StartTray();
    std::string item;
    ASSERT_TRUE(WaitFor([&] { return !(item = RegisteredItem()).empty(); }, 20000))
        << ReadFile(app.dir / "tray-stderr");

    const std::string layout = Shell("gdbus call --session --dest " + item +
                                     " --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(layout, m, std::regex("\\((\\d+), \\{[^{}]*'label': <'Exit'>"))) << layout;
    Shell("gdbus call --session --dest " + item + " --object-path /MenuBar --method com.canonical.dbusmenu.Event " +
          m[1].str() + " clicked '<0>' 0 >/dev/null 2>&1");
    EXPECT_EQ(app.WaitTrayExit(10000), 0);
    EXPECT_NE(ReadFile(app.dir / "config.ini").find("[general]"), std::string::npos);
    // A host was there: nothing said about a missing one.
    EXPECT_EQ(ReadFile(app.dir / "tray-stderr").find("notification-area"), std::string::npos);
}

// Whether the link window is on screen.
bool LinkWindowShown()
{
    return Shell("swaymsg -t get_tree").find("\"name\": \"File URL\"") != std::string::npos;
}

// The link reaches the clipboard where the copy is confirmed; where it is
// not (a wl-copy that does nothing, as where the compositor drops it), the
// link window shows it instead, though only the clipboard was asked for.
TEST(WaylandTray, UploadedLinkReachesTheClipboardOrTheLinkWindow)
{
    ScratchFolder receiver;
    const int port = FreePort();
    const pid_t php = fork();
    if (php == 0) {
        const std::string run = Staged("receiver/run.sh").string();
        execl(run.c_str(), run.c_str(), (receiver.path() / "received").c_str(), std::to_string(port).c_str(),
              (char*)nullptr);
        _exit(127);
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(WaitFor([&] { return Shell("curl -s -o /dev/null -w '%{http_code}' " + base + "/") != "000"; }));
    // A wl-copy that takes the text and drops it.
    WriteFile(receiver.path() / "wl-copy", "#!/bin/sh\ncat >/dev/null\n");
    fs::permissions(receiver.path() / "wl-copy", fs::perms::owner_all);

    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "wl-copy works" : "wl-copy drops the text");
        Program app;
        app.WriteConfig(
            "server=1\ncopylink=1\nshowwindow=0\nstartwindows=0\n[general]\nfiletype=1\nuploadscreen=1\n"
            "[upload]\nserver1=127.0.0.1:" +
            std::to_string(port) + "\n");
        Shell("wl-copy --clear");
        app.StartTray(copies ? "" : receiver.path().string());
        ASSERT_TRUE(WaitFor([] { return Shell(BusOwnerQuery()).find("true") != std::string::npos; }, 15000));

        int status = -1;
        app.Run("capture screen", status);
        ASSERT_EQ(status, 0) << app.Errors();
        if (copies) {
            std::string link;
            ASSERT_TRUE(WaitFor([&] {
                return (link = Shell("wl-paste --no-newline 2>/dev/null")).starts_with(base + "/i/");
            })) << link
                << ReadFile(app.dir / "tray-stderr");
            // The link serves the very file that was captured.
            const auto shots = std::vector<fs::path>(fs::directory_iterator(app.Shots()), fs::directory_iterator());
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(Shell("curl -s '" + link + "'"), ReadFile(shots[0]));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(LinkWindowShown());
        } else {
            EXPECT_TRUE(WaitFor(LinkWindowShown)) << ReadFile(app.dir / "tray-stderr");
            EXPECT_EQ(Shell("wl-paste --no-newline 2>/dev/null"), "");
        }
    }
    kill(php, SIGTERM);
    waitpid(php, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
