// The picture on the clipboard through wl-copy, from the running program and
// from the one-shot command, and upload errors as notifications of dunst on
// the session's bus, in headless sway.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <signal.h>
#include <thread>

#include "tests/capture/CaptureChecks.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/WaylandDesktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace {

// Gives the path a command printed, without its last character, the newline: "/x/a.bmp\n" becomes
// "/x/a.bmp". A bad exit code is recorded but does not stop the test, and empty output gives an
// empty path, since size() - 1 would wrap around there.
std::string capturedPath(const ProgramDriver::Command& r)
{
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out.empty() ? std::string() : r.out.substr(0, r.out.size() - 1);
}

// Expects the clipboard's image/png to hold the BMP file's pixels.
void expectPastedFile(const std::string& bmp)
{
    std::string png;
    // The copy may reach the clipboard after the command has returned, so wl-paste is repeated
    // until it prints something. The first non-empty answer is the one compared, so callers clear
    // the clipboard before they capture.
    ASSERT_TRUE(waitFor([&] {
        png = shell("wl-paste --type image/png 2>/dev/null");
        return !png.empty();
    }));
    const QImage pasted = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
    const Picture file = readBmp(bmp);
    // The sizes must agree before the loop, which reads the pasted picture at the file's
    // coordinates.
    ASSERT_EQ(pasted.width(), file.width);
    ASSERT_EQ(pasted.height(), file.height);
    Picture p{file.width, file.height, {}};
    // Rows go in top first. The mask drops the alpha byte of QImage::pixel, so 0xFF204060 is
    // compared as 0x204060.
    for (int y = 0; y < file.height; ++y)
        for (int x = 0; x < file.width; ++x) p.pixels.push_back(pasted.pixel(x, y) & 0xFFFFFF);
    expectPixels(p, [&](int x, int y) { return file.at(x, y); });
}

TEST(WaylandPicture, CommandAndRunningProgramLeaveThePictureOnTheClipboard)
{
    ProgramDriver app;
    // filetype=0 matters here: expectPastedFile reads the captured file with readBmp.
    app.writeConfig("startwindows=0\n[general]\nfiletype=0\n");
    {
        SCOPED_TRACE("one-shot");
        shell("wl-copy --clear");
        expectPastedFile(capturedPath(app.run("capture screen --clipboard")));
    }
    {
        SCOPED_TRACE("running program");
        app.start();
        ASSERT_TRUE(app.waitForBus()) << app.trayErrors();
        // Without this the one-shot's picture would still be there, and the wait would end at once
        // with the wrong one.
        shell("wl-copy --clear");
        expectPastedFile(capturedPath(app.run("capture screen --clipboard")));
        app.kill();
    }
}

TEST(WaylandPicture, WithoutWlCopyTheCommandSaysWhichPackageIsMissing)
{
    ProgramDriver app;
    app.writeConfig("startwindows=0\n[general]\nfiletype=0\n");
    // An empty folder as the whole PATH hides wl-copy even where it is installed.
    fs::create_directory(app.dir() / "nothing");
    const ProgramDriver::Command r =
        app.run("capture screen --clipboard",
                {.env = "PATH=" + (app.dir() / "nothing").string(), .program = "tarnwick", .wrap = ""});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("wl-copy was not found; install the wl-clipboard package"), std::string::npos) << r.err;
    // The exit code tells of the failed copy only; the file had been written by then and stays.
    EXPECT_EQ(app.captures().size(), 1u) << "the capture is kept";
}

// The desktop changes while the command waits: the picture shows the change,
// from the one-shot and from the running program.
TEST(WaylandPicture, DelayedCaptureTakesThePictureAfterTheDelay)
{
    ProgramDriver app;
    app.writeConfig("startwindows=0\n[general]\nfiletype=0\n");
    // The backgrounds are made as large as the output, so that both pixels checked at the end lie
    // inside them.
    const QSize size = WaylandDesktop::screenNow().size();
    ASSERT_FALSE(size.isEmpty());
    auto solid = [&](QRgb rgb) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(rgb);
        return picture;
    };
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running program" : "one-shot");
        if (running) {
            app.start();
            ASSERT_TRUE(app.waitForBus()) << app.trayErrors();
        }
        ASSERT_TRUE(WaylandDesktop::showBackground(solid(0x204060), app.dir() / "before.png"));
        ProgramDriver::Command r;
        // run() returns only when the command has ended, so it waits in a thread while this one
        // changes the desktop. The thread writes r, which may be read only after join().
        std::thread client([&] { r = app.run("capture screen --delay 5"); });
        // Time for the command to start while the old background shows, so that the change falls
        // within its delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // EXPECT and not ASSERT: a return from here would destroy a thread not yet joined, which
        // ends the whole test program.
        EXPECT_TRUE(WaylandDesktop::showBackground(solid(0xC08010), app.dir() / "after.png"));
        client.join();
        const Picture p = readBmp(capturedPath(r));
        ASSERT_EQ(p.width, size.width());
        EXPECT_EQ(p.at(p.width / 2, p.height / 2), 0xC08010u);
        EXPECT_EQ(p.at(10, p.height - 10), 0xC08010u);
    }
    app.kill();
}

TEST(WaylandPicture, UploadErrorsBecomeNotifications)
{
    ScratchFolder logs;
    // dunst's own output goes to the log, so the process id from echo is all that stoi gets to
    // read.
    const pid_t dunst = std::stoi(shell("dunst >" + (logs.path() / "dunst.log").string() + " 2>&1 & echo $!"));
    // dunstctl has an answer only once dunst is on the bus; a notification sent earlier could be
    // lost.
    ASSERT_TRUE(waitFor([] { return shell("dunstctl is-paused 2>/dev/null").find("false") != std::string::npos; }));
    ProgramDriver app;
    // The server is a local port with no listener, so the upload started by the capture is
    // refused.
    app.writeConfig("startwindows=0\nnotify=1\nserver=1\n[general]\nfiletype=1\nuploadscreen=1\n[upload]\nserver1=" +
                    std::string("127.0.0.1:") + std::to_string(freePort()) + "\n");
    app.start();
    ASSERT_TRUE(app.waitForBus()) << app.trayErrors();
    // Called for its check of the exit code: a failed upload still leaves the capture command at
    // 0.
    capturedPath(app.run("capture screen"));
    EXPECT_TRUE(waitFor([] { return shell("dunstctl count displayed") == "1\n"; }))
        << readFile(logs.path() / "dunst.log");
    // Closing moves the notification into dunst's history, from which its text can be read.
    shell("dunstctl close-all");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string history = shell("dunstctl history");
    // The history is JSON, so the line break in the message appears as a backslash and an n.
    EXPECT_NE(history.find("Socket Error # 10061\\nConnection refused."), std::string::npos) << history;
    kill(dunst, SIGTERM);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
