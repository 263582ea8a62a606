// Captures in a real Wayland session (headless sway): the command line's
// one-shot captures and the running program's, through each capture path
// (screencopy, grim, the portal), against a known background picture that
// grim reads back (BMP pixel for pixel, JPEG within its loss); a window
// capture of a known client window; the running program's kept screencopy
// buffer when the outputs change.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/driver/ProgramDriver.h"
#include "tests/driver/WaylandDesktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/WaitFor.h"

namespace {

// Smooth gradients for JPEG, 40-pixel squares so that a picture off by a
// pixel or a channel order mix-up shows.
QImage patternPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, ((x / 40 + y / 40) % 2) ? 200 : 60));
    return image;
}

QImage load(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

struct Case {
    const char* name;
    const char* args;  // after "capture"
    bool throughTray;  // a running program takes it
    bool bitmap;
    QRect area;  // of the screen; null: all of it
};

// Follow Mouse is ticked, but Wayland tells no pointer position: the fixed
// rectangle is taken.
const char* const kRect = "[rect]\nfollowmouse=1\nx=100\ny=50\nwidth=200\nheight=120\n";

void checkScreenCaptures(const std::string& env, bool withoutGrim = false)
{
    ProgramDriver app;
    if (withoutGrim) WaylandDesktop::breakGrim(app);
    const QImage screen = WaylandDesktop::screenNow();
    ASSERT_FALSE(screen.isNull());
    const QImage pattern = patternPicture(screen.width(), screen.height());
    ASSERT_TRUE(WaylandDesktop::showBackground(pattern, app.dir() / "background.png"));
    app.writeConfig(kRect);

    const QRect rect(100, 50, 200, 120);
    const Case cases[] = {
        {"one-shot BMP", "screen --bmp --output shot.bmp", false, true, {}},
        {"one-shot JPEG", "screen --jpeg --output shot.jpg", false, false, {}},
        {"one-shot, named by the options", "screen --bmp", false, true, {}},
        {"one-shot rect", "rect --bmp --output rect.bmp", false, true, rect},
        {"one-shot rect JPEG (read in place)", "rect --jpeg --output rect.jpg", false, false, rect},
        {"running program BMP", "screen --bmp", true, true, {}},
        {"running program JPEG", "screen --jpeg --quality 90", true, false, {}},
        {"running program rect", "rect --bmp", true, true, rect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throughTray && app.pid() < 0) {
            app.start();
            ASSERT_TRUE(app.waitForBus());
            // The splash comes and goes first.
            waitFor([&] { return WaylandDesktop::screenNow() != pattern; }, 5000);
        }
        // Only the background: the splash has gone again.
        ASSERT_TRUE(waitFor([&] { return WaylandDesktop::screenNow() == pattern; }));
        const ProgramDriver::Command r =
            app.run(std::string("capture ") + c.args, {.env = env, .program = "tarnwick", .wrap = ""});
        ASSERT_EQ(r.code, 0) << r.err << app.trayErrors();
        std::string out = r.out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const std::string path =
            out.empty() ? (app.dir() / std::string(c.args).substr(std::string(c.args).rfind(' ') + 1)).string() : out;
        const QImage shot = load(path);
        const QImage expected = c.area.isNull() ? pattern : pattern.copy(c.area);
        ASSERT_EQ(shot.size(), expected.size()) << path;
        if (c.bitmap) {
            EXPECT_TRUE(shot == expected) << "mean difference " << meanDifference(shot, expected);
            if (c.area.isNull()) {
                EXPECT_TRUE(shot == WaylandDesktop::screenNow());  // grim's own picture
            }
        } else
            EXPECT_LT(meanDifference(shot, expected), 3.0);
        fs::remove(path);
    }
    // No notification-area host runs here: said once, and the program ran on.
    const std::string said = app.trayErrors();
    const std::string line = "no notification-area host";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line));
}

// The compositor offers screencopy: taken in the process, never by grim.
TEST(WaylandCapture, ScreenCapturesAreTheBackgroundPicture)
{
    checkScreenCaptures("", true);
}

TEST(WaylandCapture, ScreenCapturesThroughGrimAreTheBackgroundPicture)
{
    checkScreenCaptures("TARNWICK_SCREENSHOT=grim");
}

// Headless sway has no pointer device and so draws no cursor: "Show
// cursor" must still give the screen as grim gives it, with and without
// the cursor asked for, on each compositor path.
TEST(WaylandCapture, ShowCursorGivesGrimsPicture)
{
    ProgramDriver app;
    for (const char* path : {"screencopy", "grim"})
        for (const bool on : {false, true}) {
            SCOPED_TRACE(std::string(path) + (on ? " with cursor" : " without cursor"));
            app.writeConfig(on ? "drawcursor=1\n" : "drawcursor=0\n");
            const ProgramDriver::Command r =
                app.run("capture screen --bmp --output c.bmp",
                        {.env = std::string("TARNWICK_SCREENSHOT=") + path, .program = "tarnwick", .wrap = ""});
            ASSERT_EQ(r.code, 0) << r.err;
            const QImage grim = on ? QImage::fromData(QByteArray::fromStdString(shell("grim -c -t ppm -")), "PPM")
                                         .convertToFormat(QImage::Format_RGB32)
                                   : WaylandDesktop::screenNow();
            EXPECT_TRUE(load((app.dir() / "c.bmp").string()) == grim);
        }
}

// The running program keeps its connection and buffer between captures:
// a new output size gets a new buffer, and with a second output a screen
// capture is still the focused output alone. Run in a session of its own
// (the outputs stay changed).
TEST(WaylandOutputs, RunningProgramFollowsTheOutputs)
{
    ProgramDriver app;
    app.writeConfig();
    app.start();
    ASSERT_TRUE(app.waitForBus());
    // The splash is a still picture for a while: it comes into sway's tree
    // and goes again before any capture below, so that none races its
    // closing.
    const auto splashShown = [&] {
        return shell("swaymsg -t get_tree").find("\"pid\": " + std::to_string(app.pid())) != std::string::npos;
    };
    waitFor(splashShown, 3000);
    ASSERT_TRUE(waitFor([&] { return !splashShown(); }, 10000));
    QSize size = WaylandDesktop::screenNow().size();
    const struct {
        const char* name;
        const char* change;  // swaymsg command; none: as it is
    } steps[] = {
        {"as started", nullptr},
        {"another size", "output HEADLESS-1 resolution 1024x768"},
        {"two outputs", "create_output, focus output HEADLESS-1"},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.change) {
            shell(std::string("swaymsg ") + step.change + " >/dev/null");
            ASSERT_TRUE(waitFor([&] { return WaylandDesktop::screenNow().size() != size; }, 5000));
            size = WaylandDesktop::screenNow().size();
        }
        // The splash may still show at first: wait for a still screen.
        QImage now = WaylandDesktop::screenNow();
        waitFor([&] {
            const QImage again = WaylandDesktop::screenNow();
            const bool still = again == now;
            now = again;
            return still;
        });
        const std::string file = "out" + std::to_string(n++) + ".bmp";
        const ProgramDriver::Command r = app.run("capture screen --bmp --output " + file);
        ASSERT_EQ(r.code, 0) << r.err << app.trayErrors();
        EXPECT_TRUE(load((app.dir() / file).string()) == WaylandDesktop::outputNow("HEADLESS-1"));
        const ProgramDriver::Command tray = app.run("capture screen --bmp");
        ASSERT_EQ(tray.code, 0) << tray.err << app.trayErrors();
        std::string out = tray.out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_TRUE(load(out) == WaylandDesktop::outputNow("HEADLESS-1")) << out;
    }
}

// The same through the Screenshot portal (run under with-sway --portal):
// its temporary file is gone afterwards.
TEST(WaylandPortalCapture, ScreenCapturesAreTheBackgroundPicture)
{
    checkScreenCaptures("TARNWICK_SCREENSHOT=portal");
    EXPECT_FALSE(fs::exists("/tmp/out.png"));
}

TEST(WaylandCapture, WindowCaptureIsTheFocusedWindow)
{
    ProgramDriver app;
    app.writeConfig();
    const pid_t window = WaylandDesktop::openColorWindow("3060c0", 400, 300);
    // Floating in the middle, then moved off it: the capture follows.
    const QRgb colour = qRgb(0x30, 0x60, 0xc0);
    const QImage first = WaylandDesktop::screenNow();
    ASSERT_TRUE(waitFor(
        [&] { return WaylandDesktop::screenNow().pixel(first.width() / 2, first.height() / 2) == colour; }, 15000));
    shell("swaymsg '[app_id=\"tw-color-window\"] move position 100 120' >/dev/null");
    ASSERT_TRUE(waitFor([&] {
        return WaylandDesktop::screenNow().pixel(101, 121) == colour &&
               WaylandDesktop::screenNow().pixel(99, 119) != colour;
    }));
    ProgramDriver::Command r = app.run("capture window --bmp --output window.bmp");
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage shot = load((app.dir() / "window.bmp").string());
    ASSERT_EQ(shot.size(), QSize(400, 300));
    QImage solid(400, 300, QImage::Format_RGB32);
    solid.fill(colour);
    EXPECT_TRUE(shot == solid);

    // Output scale 2: sway tells the window in logical pixels, grim gives
    // device pixels; the capture is the window's device pixels.
    shell("swaymsg output '*' scale 2 >/dev/null");
    shell("swaymsg '[app_id=\"tw-color-window\"] move position 10 20' >/dev/null");
    ASSERT_TRUE(waitFor([&] {
        return WaylandDesktop::screenNow().pixel(21, 41) == colour &&
               WaylandDesktop::screenNow().pixel(19, 39) != colour;
    }));
    r = app.run("capture window --bmp --output scaled.bmp");
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage scaled = load((app.dir() / "scaled.bmp").string());
    ASSERT_EQ(scaled.size(), QSize(800, 600));
    solid = solid.scaled(800, 600);
    EXPECT_TRUE(scaled == solid);
    shell("swaymsg output '*' scale 1 >/dev/null");
    kill(window, SIGTERM);
    waitpid(window, nullptr, 0);
}

// Without sway's IPC nothing tells the focused window, and without a
// portal backend nothing offers a pick: the whole screen, and why.
TEST(WaylandCapture, WindowWithoutAnyWayToItIsTheScreenAndSaysWhy)
{
    ProgramDriver app;
    app.writeConfig();
    const ProgramDriver::Command r =
        app.run("capture window --bmp --output w.bmp", {.env = "-u SWAYSOCK", .program = "tarnwick", .wrap = ""});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("install xdg-desktop-portal and the portal for this desktop"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(wlr-foreign-toplevel names windows but gives no place): the whole screen is taken.\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(load((app.dir() / "w.bmp").string()) == WaylandDesktop::screenNow());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
