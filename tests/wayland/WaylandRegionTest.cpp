// Picking a region on the spot in a real Wayland session (headless sway): the
// picker is a full-screen window on the output, the pointer is driven through
// a virtual pointer (the session has no input devices), a double click takes
// the selection and a right click cancels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <future>
#include <thread>

#include "tests/driver/ProgramDriver.h"
#include "tests/driver/WaylandDesktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace {

QImage patternPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0x7f));
    return image;
}

// The picker is up as sway's full-screen window.
bool pickerFullScreen()
{
    const std::string tree = shell("swaymsg -t get_tree");
    const size_t at = tree.find("\"name\": \"Capture Region\"");
    if (at == std::string::npos) return false;
    const size_t mode = tree.find("\"fullscreen_mode\": ", at);
    return mode != std::string::npos && tree.compare(mode + 19, 1, "1") == 0;
}

class WaylandRegion : public testing::Test {
protected:
    void SetUp() override
    {
        screen = WaylandDesktop::screenNow();
        ASSERT_FALSE(screen.isNull());
        pattern = patternPicture(screen.width(), screen.height());
        ASSERT_TRUE(WaylandDesktop::showBackground(pattern, app.dir() / "background.png"));
        app.writeConfig();
    }

    std::future<ProgramDriver::Command> capture(const std::string& args)
    {
        auto done = std::async(std::launch::async, [this, args] { return app.run(args); });
        EXPECT_TRUE(waitFor(pickerFullScreen, 15000)) << "no full-screen picker";
        // Full screen in sway's tree comes before the window has taken that
        // size and drawn; input that arrives earlier may miss it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return done;
    }

    ProgramDriver::Command finish(std::future<ProgramDriver::Command>& done)
    {
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the picker did not end";
            point("rdown rup");
        }
        return done.get();
    }

    // Pointer steps in the output's pixels (tests/wayland/VirtualPointer.cpp).
    // Each run adds a new pointer device: clients take a moment to bind it
    // before its first button counts.
    void point(const std::string& steps) const
    {
        shell(WaylandDesktop::staged("tw-virtual-pointer").string() + " " + std::to_string(screen.width()) + " " +
              std::to_string(screen.height()) + " 1,1 wait wait wait " + steps);
    }

    ProgramDriver app;
    QImage screen, pattern;
};

TEST_F(WaylandRegion, DragAndDoubleClickWritesThePixelsPicked)
{
    auto done = capture("capture region --bmp --output region.bmp");
    // Both clicks on the last pixel: the first picks no window there (only
    // the background), the second takes the drag's rectangle.
    point("100,50 down 200,100 299,169 up down up down up");
    const ProgramDriver::Command r = finish(done);
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage shot = QImage(QString::fromStdString((app.dir() / "region.bmp").string()));
    ASSERT_EQ(shot.size(), QSize(200, 120));
    EXPECT_TRUE(shot.convertToFormat(QImage::Format_RGB32) == pattern.copy(100, 50, 200, 120));
}

TEST_F(WaylandRegion, RightClickCancels)
{
    auto done = capture("capture region --bmp --output region.bmp");
    point("300,300 rdown rup");
    const ProgramDriver::Command r = finish(done);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "cancelled\n");
    EXPECT_FALSE(fs::exists(app.dir() / "region.bmp"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
