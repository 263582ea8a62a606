// Captures in a real Wayland session (headless sway): the command line's
// one-shot captures and the running program's, against a known background
// picture (BMP pixel for pixel, JPEG within its loss), and a window capture
// of a known client window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/driver/ProgramDriver.h"
#include "tests/driver/WaylandDesktop.h"
#include "tests/fixtures/Commands.h"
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

void checkScreenCaptures(const std::string& env)
{
    ProgramDriver app;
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
        if (c.bitmap)
            EXPECT_TRUE(shot == expected) << "mean difference " << meanDifference(shot, expected);
        else
            EXPECT_LT(meanDifference(shot, expected), 3.0);
        fs::remove(path);
    }
    // No notification-area host runs here: said once, and the program ran on.
    const std::string said = app.trayErrors();
    const std::string line = "no notification-area host";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line));
}

TEST(WaylandCapture, ScreenCapturesAreTheBackgroundPicture)
{
    checkScreenCaptures("");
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
    shell("swaymsg 'for_window [app_id=\"tw-color-window\"] floating enable, resize set 400 300' >/dev/null");
    const pid_t window = fork();
    if (window == 0) {
        const std::string exe = WaylandDesktop::staged("tw-color-window").string();
        execl(exe.c_str(), exe.c_str(), "3060c0", (char*)nullptr);
        _exit(127);
    }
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
