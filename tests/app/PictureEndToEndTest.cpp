// The running program's picture on the clipboard, delayed captures over the
// bus, and upload results as notifications of a real notification daemon
// (dunst) on the test's own session bus. Runs on with-xvfb --wm --tray --bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImage>
#include <chrono>
#include <fstream>
#include <signal.h>
#include <thread>

#include "tests/app/RunningApp.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"
#include "tests/upload/ReceiverProcess.h"

namespace {

bool clipboardHasPicture()
{
    return shell("xclip -selection clipboard -t TARGETS -o 2>/dev/null").find("image/png") != std::string::npos;
}

// The clipboard's image/png as another program pastes it, as 0xRRGGBB.
Picture pastedPicture()
{
    const std::string png = shell("xclip -selection clipboard -t image/png -o 2>/dev/null");
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
    Picture p{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) p.pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return p;
}

void expectSamePicture(const Picture& pasted, const Picture& file)
{
    ASSERT_EQ(pasted.width, file.width);
    ASSERT_EQ(pasted.height, file.height);
    expectPixels(pasted, [&](int x, int y) { return file.at(x, y); });
}

std::string capturedPath(const ProgramDriver::Command& r)
{
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out.empty() ? std::string() : r.out.substr(0, r.out.size() - 1);
}

TEST(PictureEndToEnd, HotkeyAndCommandCapturesPutTheirPictureOnTheClipboard)
{
    // The menu's option on: every capture, the hotkey's too.
    {
        RunningApp app("[general]\nfiletype=0\ncopyimage=1\n");
        app.pressKeys("Print");
        ASSERT_TRUE(app.waitForCaptures(1));
        ASSERT_TRUE(waitFor(clipboardHasPicture));
        expectSamePicture(pastedPicture(), readBmp(app.captures()[0]));
        app.kill();
    }
    // Off: only the command that asks for it.
    RunningApp app("[general]\nfiletype=0\n");
    shell("echo text | xclip -selection clipboard >/dev/null 2>&1");
    capturedPath(app.run("capture screen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(clipboardHasPicture());
    const std::string path = capturedPath(app.run("capture screen --clipboard"));
    ASSERT_TRUE(waitFor(clipboardHasPicture));
    expectSamePicture(pastedPicture(), readBmp(path));
}

TEST(PictureEndToEnd, DelayedCommandTakesThePictureAfterTheDelay)
{
    RunningApp app("[general]\nfiletype=0\n");
    X11Probe probe;
    probe.setRootPicture([](int, int) { return 0x204060u; });
    ProgramDriver::Command r;
    std::thread client([&] { r = app.run("capture screen --delay 2"); });
    // Changed while the command waits: the picture must show the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    probe.setRootPicture([](int, int) { return 0xC08010u; });
    client.join();
    const Picture p = readBmp(capturedPath(r));
    ASSERT_EQ(p.width, 1920);
    EXPECT_EQ(p.at(960, 540), 0xC08010u);
    EXPECT_EQ(p.at(200, 700), 0xC08010u);

    const ProgramDriver::Command refused = app.run("capture screen --delay 61");
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--delay takes a number of seconds from 0 to 60, not '61'"), std::string::npos);
}

// dunst on the test's bus; its history lists what arrived once closed.
struct Dunst {
    pid_t pid = -1;
    explicit Dunst(const fs::path& dir)
    {
        const std::string out = (dir / "dunst.log").string();
        pid = std::stoi(shell("dunst >" + out + " 2>&1 & echo $!"));
        // dunstctl asks the name itself, and the bus would start a second
        // dunst for it (one no test ends) if this one did not hold it yet.
        shell("gdbus wait --session --timeout 10 org.freedesktop.Notifications");
        waitFor([] { return shell("dunstctl is-paused 2>/dev/null").find("false") != std::string::npos; });
    }
    ~Dunst()
    {
        // Gone, with the name let go, before the next test wants it.
        kill(pid, SIGTERM);
        waitFor([this] { return kill(pid, 0) != 0; });
    }
    static std::string history()
    {
        shell("dunstctl close-all");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return shell("dunstctl history");
    }
};

std::string uploadConfig(const std::string& host, bool notify)
{
    return std::string(notify ? "notify=1\n" : "") +
           "server=1\ncopylink=1\nshowwindow=1\n[general]\nfiletype=1\nuploadscreen=1\n[upload]\nserver1=" + host +
           "\n";
}

TEST(PictureEndToEnd, UploadResultsAndErrorsBecomeNotifications)
{
    ScratchFolder logs;
    Dunst dunst(logs.path());
    RunningApp app("");
    // The notification's action opens the link with xdg-open: a stand-in
    // tells what it was given.
    fs::create_directory(app.dir() / "bin");
    std::ofstream(app.dir() / "bin/xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > " << (app.dir() / "opened").string() << "\n";
    fs::permissions(app.dir() / "bin/xdg-open", fs::perms::owner_all);
    app.kill();
    app.setEnvironment("PATH", (app.dir() / "bin").string() + ":" + std::getenv("PATH"));

    const ReceiverProcess receiver("run.sh", QString::fromStdString((app.dir() / "received").string()),
                                   {{"TARNWICK_RECEIVER_ECHO", ""}});
    ASSERT_TRUE(receiver.ready());
    app.writeConfig("startwindows=0\n" + uploadConfig("127.0.0.1:" + std::to_string(receiver.port()), true));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with("http://127.0.0.1:"); })) << app.clipboard();
    const std::string link = app.clipboard();
    ASSERT_TRUE(waitFor([] { return shell("dunstctl count displayed") == "1\n"; }));
    EXPECT_TRUE(shell("xdotool search --onlyvisible --name '^File URL$' 2>/dev/null").empty())
        << "the notification stands for the link window";
    shell("dunstctl action 0");
    ASSERT_TRUE(waitFor([&] { return fs::exists(app.dir() / "opened"); }));
    EXPECT_EQ(readFile(app.dir() / "opened"), link);
    std::string history = Dunst::history();
    EXPECT_NE(history.find("\"Link copied\""), std::string::npos) << history;
    EXPECT_NE(history.find(link), std::string::npos) << history;
    app.kill();

    // An error's text, markup characters and all, arrives as plain text.
    app.writeConfig("startwindows=0\n" + uploadConfig("127.0.0.1:" + std::to_string(freePort()), true));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([] { return shell("dunstctl count displayed") == "1\n"; }));
    EXPECT_FALSE(app.messageBoxShown());
    history = Dunst::history();
    EXPECT_NE(history.find("Socket Error # 10061\\nConnection refused."), std::string::npos) << history;
}

TEST(PictureEndToEnd, WhereNoServiceTakesTheNotificationTheBoxesStay)
{
    // The name is held, so that nothing is started for it, by a client that
    // serves no notifications.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // (A daemon of an earlier test may still be letting go of it.)
    ASSERT_TRUE(waitFor([&] { return bus.registerService(QStringLiteral("org.freedesktop.Notifications")); }));
    ProgramDriver app;
    app.writeConfig("startwindows=0\n" + uploadConfig("127.0.0.1:" + std::to_string(freePort()), true));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.messageBoxShown(); }, 30000));
    EXPECT_NE(app.messageBoxText().find("Error"), std::string::npos) << app.messageBoxText();
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

}  // namespace
