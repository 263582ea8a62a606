// The running program in a Wayland session with a notification-area host
// (swaybar): its StatusNotifierItem and exported menu, whose Exit saves the
// options, and an uploaded link that reaches the clipboard through the
// wl-clipboard tools.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/driver/ProgramDriver.h"
#include "tests/driver/WaylandDesktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/upload/ReceiverProcess.h"

namespace {

TEST(WaylandTray, ItemIsRegisteredAndItsMenusExitSavesTheOptions)
{
    ProgramDriver app;
    ASSERT_FALSE(fs::exists(app.dir() / "config.ini"));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon(20000)) << app.trayErrors();
    const std::string item = WaylandDesktop::registeredItem();

    const std::string layout = shell("gdbus call --session --dest " + item +
                                     " --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(layout, m, std::regex("\\((\\d+), \\{[^{}]*'label': <'Exit'>"))) << layout;
    shell("gdbus call --session --dest " + item + " --object-path /MenuBar --method com.canonical.dbusmenu.Event " +
          m[1].str() + " clicked '<0>' 0 >/dev/null 2>&1");
    EXPECT_EQ(app.waitExit(10000), 0);
    EXPECT_NE(readFile(app.dir() / "config.ini").find("[general]"), std::string::npos);
    // A host was there: nothing said about a missing one.
    EXPECT_EQ(app.trayErrors().find("notification-area"), std::string::npos);
}

// Whether a window with this title is on screen.
bool windowShown(const std::string& title)
{
    return shell("swaymsg -t get_tree").find("\"name\": \"" + title + "\"") != std::string::npos;
}

bool linkWindowShown()
{
    return windowShown("File URL");
}

// swaybar draws no menu and only activates the item on a left click: that
// opens the settings window, the one way to it by mouse there.
TEST(WaylandTray, ActivatingTheItemShowsTheSettingsWindow)
{
    ProgramDriver app;
    app.writeConfig("startwindows=0\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon(20000)) << app.trayErrors();
    ASSERT_FALSE(windowShown("Settings"));
    shell("gdbus call --session --dest " + WaylandDesktop::registeredItem() +
          " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 10 10 >/dev/null 2>&1");
    EXPECT_TRUE(waitFor([] { return windowShown("Settings"); }));
}

// The link reaches the clipboard where the copy is confirmed; where it is
// not (a wl-copy that does nothing, as where the compositor drops it), the
// link window shows it instead, though only the clipboard was asked for.
TEST(WaylandTray, UploadedLinkReachesTheClipboardOrTheLinkWindow)
{
    ScratchFolder receiver;
    const ReceiverProcess php(QString::fromStdString(WaylandDesktop::staged("receiver/run.sh").string()),
                              QString::fromStdString((receiver.path() / "received").string()),
                              {{"TARNWICK_RECEIVER_ECHO", ""}});
    ASSERT_TRUE(php.ready());
    const std::string base = php.base().toStdString();
    // A wl-copy that takes the text and drops it.
    writeFile(receiver.path() / "wl-copy", "#!/bin/sh\ncat >/dev/null\n");
    fs::permissions(receiver.path() / "wl-copy", fs::perms::owner_all);

    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "wl-copy works" : "wl-copy drops the text");
        ProgramDriver app;
        app.writeConfig(
            "server=1\ncopylink=1\nshowwindow=0\nstartwindows=0\n[general]\nfiletype=1\nuploadscreen=1\n"
            "[upload]\nserver1=" +
            php.host().toStdString() + "\n");
        shell("wl-copy --clear");
        // The tools the program runs are looked for in the folder first.
        if (!copies) app.setEnvironment("PATH", receiver.path().string() + ":" + std::getenv("PATH"));
        app.start();
        ASSERT_TRUE(app.waitForBus());

        const ProgramDriver::Command r = app.run("capture screen");
        ASSERT_EQ(r.code, 0) << r.err;
        if (copies) {
            std::string link;
            ASSERT_TRUE(waitFor([&] { return (link = app.clipboard()).starts_with(base + "/i/"); }))
                << link << app.trayErrors();
            // The link serves the very file that was captured.
            const auto shots = app.captures();
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(shell("curl -s '" + link + "'"), readFile(shots[0]));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(linkWindowShown());
        } else {
            EXPECT_TRUE(waitFor(linkWindowShown)) << app.trayErrors();
            EXPECT_EQ(app.clipboard(), "");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
