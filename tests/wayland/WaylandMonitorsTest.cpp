// Two outputs of different scales on headless sway (HEADLESS-1 1280x720 at
// scale 2, HEADLESS-2 800x600 at scale 1 beside it): a screen capture is
// one output in its own pixels, exactly as `grim -o NAME` gives it, on each
// capture path; a window is cut from its output's picture at that output's
// scale. Run under with-sway --portal, so the portal path is there too.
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

QImage load(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

std::string pathOf(const ProgramDriver::Command& r)
{
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class WaylandMonitors : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shell("swaymsg create_output >/dev/null");
        shell("swaymsg output HEADLESS-1 resolution 1280x720 position 0 0 scale 2 >/dev/null");
        shell("swaymsg output HEADLESS-2 resolution 800x600 position 640 0 scale 1 >/dev/null");
        shell("swaymsg focus output HEADLESS-1 >/dev/null");
        // Squares of 3 pixels in changing colours: a picture resampled or
        // off by a pixel shows.
        QImage tile(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                tile.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 300, ((x / 3 + y / 3) % 2) ? 220 : 30));
        tile.save("tile.png", "PNG");
        shell("swaymsg output '*' bg \"$PWD/tile.png\" tile >/dev/null");
        ASSERT_TRUE(
            waitFor([] { return WaylandDesktop::outputNow("HEADLESS-2").pixel(4, 1) == qRgb(3, 0, 220); }, 15000));
    }
};

TEST_F(WaylandMonitors, ScreenIsOneOutputInItsOwnPixelsOnEveryPath)
{
    const QImage first = WaylandDesktop::outputNow("HEADLESS-1"), second = WaylandDesktop::outputNow("HEADLESS-2");
    ASSERT_EQ(first.size(), QSize(1280, 720));
    ASSERT_EQ(second.size(), QSize(800, 600));
    ProgramDriver app;
    app.writeConfig();
    struct Case {
        const char* path;
        const char* monitor;  // --monitor; empty: the focused output
        const QImage& expected;
    };
    // The portal's picture is the desktop at its largest scale: the output
    // at that scale is exact there.
    const Case cases[] = {
        {"screencopy", "", first},
        {"screencopy", "HEADLESS-1", first},
        {"screencopy", "HEADLESS-2", second},
        {"screencopy", "primary", first},
        {"grim", "", first},
        {"grim", "HEADLESS-2", second},
        {"portal", "HEADLESS-1", first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.monitor);
        const std::string monitor = *c.monitor ? std::string(" --monitor ") + c.monitor : std::string();
        const ProgramDriver::Command r =
            app.run("capture screen --bmp --output shot.bmp" + monitor,
                    {.env = std::string("TARNWICK_SCREENSHOT=") + c.path, .program = "tarnwick", .wrap = ""});
        ASSERT_EQ(r.code, 0) << r.err;
        const QImage shot = load((app.dir() / "shot.bmp").string());
        ASSERT_EQ(shot.size(), c.expected.size());
        EXPECT_TRUE(shot == c.expected) << "mean difference " << meanDifference(shot, c.expected);
    }

    // The running program the same, from the command and from config.ini.
    app.writeConfig("monitor=HEADLESS-2\n[general]\nfiletype=0\n");
    app.start();
    ASSERT_TRUE(app.waitForBus());
    waitFor([&] { return WaylandDesktop::outputNow("HEADLESS-1") != first; }, 5000);         // the splash comes
    ASSERT_TRUE(waitFor([&] { return WaylandDesktop::outputNow("HEADLESS-1") == first; }));  // and goes
    EXPECT_TRUE(load(pathOf(app.run("capture screen"))) == second);
    EXPECT_TRUE(load(pathOf(app.run("capture screen --monitor HEADLESS-1"))) == first);

    const ProgramDriver::Command wrong = app.run("capture screen --monitor HDMI-7");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("There is no monitor named 'HDMI-7'; the monitors are: HEADLESS-1, HEADLESS-2"),
              std::string::npos)
        << wrong.err;
}

// A window on the scale-1 output beside a scale-2 one keeps its own pixels.
TEST_F(WaylandMonitors, WindowIsCutFromItsOwnOutputAtItsScale)
{
    ProgramDriver app;
    app.writeConfig();
    shell("swaymsg focus output HEADLESS-2 >/dev/null");
    const pid_t window = WaylandDesktop::openColorWindow("3060c0", 400, 300);
    const QRgb colour = qRgb(0x30, 0x60, 0xc0);
    ASSERT_TRUE(waitFor([&] { return WaylandDesktop::outputNow("HEADLESS-2").pixel(400, 300) == colour; }, 15000));
    for (const char* path : {"screencopy", "grim"}) {
        SCOPED_TRACE(path);
        const ProgramDriver::Command r =
            app.run("capture window --bmp --output window.bmp",
                    {.env = std::string("TARNWICK_SCREENSHOT=") + path, .program = "tarnwick", .wrap = ""});
        ASSERT_EQ(r.code, 0) << r.err;
        QImage solid(400, 300, QImage::Format_RGB32);
        solid.fill(colour);
        EXPECT_TRUE(load((app.dir() / "window.bmp").string()) == solid);
    }
    kill(window, SIGTERM);
    waitpid(window, nullptr, 0);
    shell("swaymsg focus output HEADLESS-1 >/dev/null");
}

// The whole desktop: one screencopy frame per output where the scales
// agree (grim is broken, so it cannot have come from grim), grim's
// stitching where they differ; both as grim gives the whole desktop.
TEST_F(WaylandMonitors, AllIsTheDesktopAsGrimStitchesIt)
{
    for (const bool sameScale : {true, false}) {
        SCOPED_TRACE(sameScale ? "one scale" : "two scales");
        if (sameScale) {
            shell("swaymsg output HEADLESS-1 scale 1 >/dev/null");
            shell("swaymsg output HEADLESS-2 position 1280 60 >/dev/null");
        } else {
            shell("swaymsg output HEADLESS-1 scale 2 >/dev/null");
            shell("swaymsg output HEADLESS-2 position 640 0 >/dev/null");
        }
        const QSize size = sameScale ? QSize(2080, 720) : QSize(2880, 1200);
        ASSERT_TRUE(waitFor([&] { return WaylandDesktop::screenNow().size() == size; }, 5000));
        ProgramDriver runner;
        runner.writeConfig();
        if (sameScale) WaylandDesktop::breakGrim(runner);
        const ProgramDriver::Command r =
            runner.run("capture screen --monitor all --bmp --output all.bmp",
                       {.env = "TARNWICK_SCREENSHOT=screencopy", .program = "tarnwick", .wrap = ""});
        ASSERT_EQ(r.code, 0) << r.err;
        const QImage shot = load((runner.dir() / "all.bmp").string()), grim = WaylandDesktop::screenNow();
        ASSERT_EQ(shot.size(), size);
        EXPECT_TRUE(shot == grim) << "mean difference " << meanDifference(shot, grim);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
