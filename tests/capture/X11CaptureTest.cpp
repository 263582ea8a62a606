// Screen and rectangle captures, cursor drawing and failure paths, on an
// X server of the test's own with a known picture as the desktop.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "capture/CaptureAction.h"
#include "capture/ScreenGrab.h"
#include "platform/ProgramFolder.h"
#include "settings/Options.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/TestScreen.h"
#include "tests/fixtures/X11Probe.h"

namespace {

// Every pixel differs from its neighbours in all three colours.
uint32_t desktop(int x, int y)
{
    return uint32_t((x * 13 + y * 17) & 0xFF) << 16 | uint32_t((x * 5 + y * 11) & 0xFF) << 8 |
           uint32_t((x * 7 + y * 3) & 0xFF);
}
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;

class X11CaptureTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        x = new X11Probe;
        x->setRootPicture(desktop);
        x->setRootCursor(16, 3, 5, 0xFFFF, 0, 0);  // solid red, hotspot (3, 5)
    }
    static void TearDownTestSuite() { delete x; }

    void SetUp() override
    {
        settings.screenDir = dir.path().string() + "/";
        settings.jpeg = false;
        trackedRect = {};
        rectCapture = false;
        settings.jpegQuality = 80;
        x->setWorkArea({});
        x->movePointer(5, 5);
    }

    std::string capture(bool windowOnly = false)
    {
        const std::optional<ScreenRect> tracked = rectCapture ? std::optional(trackedRect) : std::nullopt;
        return captureRequest(shotFromMarks(windowOnly, settings, tracked), settings, testScreen(), fixedMoment);
    }
    std::string expectedName(const char* ext) const { return settings.screenDir + kFixedName + ext; }

    static X11Probe* x;
    ScratchFolder dir;
    Options settings;
    bool rectCapture = false;  // the Rect Capture mark, with the tracker's rectangle
    ScreenRect trackedRect;
};
X11Probe* X11CaptureTest::x = nullptr;

}  // namespace

TEST_F(X11CaptureTest, ScreenBmpIsThePicturePixelForPixel)
{
    const std::string name = capture();
    EXPECT_EQ(name, expectedName(".bmp"));
    const Picture p = readBmp(name);
    ASSERT_EQ(p.width, x->width());
    ASSERT_EQ(p.height, x->height());
    expectPixels(p, desktop);
}

TEST_F(X11CaptureTest, ScreenJpegIsThePictureWithinJpegError)
{
    settings.jpeg = true;
    settings.jpegQuality = 100;
    const std::string name = capture();
    EXPECT_EQ(name, expectedName(".jpg"));
    const DecodedJpeg d = decodeJpeg(readFile(name));
    ASSERT_EQ(d.width, x->width());
    ASSERT_EQ(d.height, x->height());
    // Chroma is halved in each direction, so compare averages of 16x16 blocks.
    double worst = 0;
    for (int by = 0; by + 16 <= d.height; by += 16)
        for (int bx = 0; bx + 16 <= d.width; bx += 16)
            for (int c = 0; c < 3; ++c) {
                double got = 0, want = 0;
                for (int y = by; y < by + 16; ++y)
                    for (int xx = bx; xx < bx + 16; ++xx) {
                        got += d.at(xx, y)[c];
                        want += (desktop(xx, y) >> (16 - 8 * c)) & 0xFF;
                    }
                worst = std::max(worst, std::abs(got - want) / 256);
            }
    EXPECT_LT(worst, 4.0);
}

TEST_F(X11CaptureTest, TaskbarOptionKeepsTheWorkAreasRowsAtFullScreenWidth)
{
    const uint32_t w = uint32_t(x->width()), h = uint32_t(x->height());
    struct Case {
        const char* what;
        std::vector<uint32_t> workArea;
        bool option;
        int expectedTop, expectedHeight;
    };
    const Case cases[] = {
        {"panel at the bottom", {0, 0, w, h - 40}, true, 0, int(h) - 40},
        {"panel at the top", {0, 40, w, h - 40}, true, 40, int(h) - 40},
        {"panels at the top and the bottom", {0, 25, w, h - 65}, true, 25, int(h) - 65},
        {"option off", {0, 40, w, h - 40}, false, 0, int(h)},
        {"panel at a side", {100, 0, w - 100, h}, true, 0, int(h)},
        {"no work area set", {}, true, 0, int(h)},
        {"second desktop's entry ignored", {0, 0, w, h - 30, 0, 60, w, h - 60}, true, 0, int(h) - 30},
    };
    settings.jpeg = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x->setWorkArea(c.workArea);
        settings.showTaskbar = c.option;
        const Picture p = readBmp(capture());
        EXPECT_EQ(p.width, x->width());
        ASSERT_EQ(p.height, c.expectedHeight);
        expectPixels(p, desktop, 0, c.expectedTop);
    }
}

TEST_F(X11CaptureTest, RectCaptureCutsTheRectangleOutOfTheScreen)
{
    rectCapture = true;
    const int w = x->width(), h = x->height();
    struct Case {
        ScreenRect rect;
    };
    const Case cases[] = {{{100, 50, 64, 32}}, {{0, 0, 1, 1}}, {{w - 20, h - 10, 40, 20}}, {{w + 5, 0, 10, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.left) + "," + std::to_string(c.rect.top));
        trackedRect = c.rect;
        settings.showTaskbar = true;  // no effect on rectangles
        x->setWorkArea({0, 0, uint32_t(w), uint32_t(h) - 40});
        const std::string name = capture(true);  // the window flag plays no part here
        EXPECT_EQ(name, expectedName(".bmp"));
        const Picture p = readBmp(name);
        ASSERT_EQ(p.width, c.rect.width);
        ASSERT_EQ(p.height, c.rect.height);
        // Beyond the screen the image stays white.
        expectPixels(
            p, [&](int px, int py) { return px < w && py < h ? desktop(px, py) : kWhite; }, c.rect.left, c.rect.top);
    }
}

TEST_F(X11CaptureTest, EmptyRectangleGivesEmptyFileInEitherFormat)
{
    rectCapture = true;
    for (bool jpeg : {false, true}) {
        for (ScreenRect r : {ScreenRect{10, 10, 0, 50}, ScreenRect{10, 10, 50, 0}}) {
            settings.jpeg = jpeg;
            trackedRect = r;
            const std::string name = capture();
            EXPECT_EQ(name, expectedName(jpeg ? ".jpg" : ".bmp"));
            EXPECT_EQ(fs::file_size(name), 0u);
        }
    }
}

TEST_F(X11CaptureTest, CursorIsDrawnAtItsPlaceOnlyWhenAsked)
{
    const int w = x->width(), h = x->height();
    // The red 16x16 square with hotspot (3, 5) at the pointer position.
    auto withCursor = [](int cx, int cy, int screenW, int screenH) {
        return [=](int px, int py) {
            if (px >= screenW || py >= screenH) return kWhite;
            const bool inCursor = px >= cx - 3 && px < cx + 13 && py >= cy - 5 && py < cy + 11;
            return inCursor ? kRed : desktop(px, py);
        };
    };
    // topPanel: rows of a panel along the top edge, left out by the taskbar option.
    struct Case {
        const char* what;
        int cx, cy;
        bool rect;
        ScreenRect r;
        bool on;
        int topPanel;
    };
    const Case cases[] = {
        {"screen", 200, 150, false, {}, true, 0},
        {"screen, option off", 200, 150, false, {}, false, 0},
        {"screen, cursor at the corner is clipped", w - 4, h - 4, false, {}, true, 0},
        {"screen below a top panel", 200, 150, false, {}, true, 40},
        {"screen below a top panel, cursor on the panel's edge is clipped", 200, 42, false, {}, true, 40},
        {"rectangle", 200, 150, true, {190, 140, 50, 50}, true, 0},
        {"rectangle, option off", 200, 150, true, {190, 140, 50, 50}, false, 0},
        // The cursor is drawn before the cut: the screen's edge clips it
        // even where the rectangle reaches beyond.
        {"rectangle beyond the screen", w - 4, h - 4, true, {w - 30, h - 30, 60, 60}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x->movePointer(c.cx, c.cy);
        settings.drawCursor = c.on;
        rectCapture = c.rect;
        settings.showTaskbar = c.topPanel > 0;
        x->setWorkArea({0, uint32_t(c.topPanel), uint32_t(w), uint32_t(h - c.topPanel)});
        trackedRect = c.r;
        const Picture p = readBmp(capture());
        ASSERT_FALSE(p.pixels.empty());
        const int top = c.rect ? c.r.top : c.topPanel;
        if (c.on)
            expectPixels(p, withCursor(c.cx, c.cy, w, h), c.r.left, top);
        else
            expectPixels(p, desktop, c.r.left, top);
    }
}

TEST_F(X11CaptureTest, WindowCaptureWithoutAnyActiveWindowTakesTheScreen)
{
    // No window manager here: nothing sets _NET_ACTIVE_WINDOW.
    settings.showTaskbar = true;  // not applied to window captures
    x->setWorkArea({0, 0, uint32_t(x->width()), uint32_t(x->height()) - 40});
    const Picture p = readBmp(capture(true));
    ASSERT_EQ(p.width, x->width());
    ASSERT_EQ(p.height, x->height());
    expectPixels(p, desktop);
}

TEST_F(X11CaptureTest, FailurePathsGiveTheirMessageAndWriteNothing)
{
    settings.jpeg = true;
    std::ofstream(dir / "plainfile") << "x";
    // Root may write anywhere on a normal disk; /sys takes no new files from
    // anyone, so it stands for a read-only folder. Its system text is
    // whatever creating a file there gives.
    const std::string readOnly = "/sys/" + std::string(kFixedName) + ".jpg";
    errno = 0;
    const int fd = open(readOnly.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    ASSERT_LT(fd, 0) << "expected /sys to refuse new files";
    const std::string readOnlyText = std::strerror(errno);

    struct Case {
        std::string folder;
        std::string message;
    };
    const Case cases[] = {
        {"", "Unable to create directory"},
        {dir / "plainfile/sub/",
         "Cannot create file \"" + (dir / "plainfile/sub/") + kFixedName + ".jpg\". " + std::strerror(ENOTDIR)},
        {"/sys/", "Cannot create file \"" + readOnly + "\". " + readOnlyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        settings.screenDir = c.folder;
        EXPECT_EQ(errorOf([&] { capture(); }), c.message);
    }
    // A rectangle too large to hold in memory.
    settings.screenDir = dir.path().string() + "/";
    rectCapture = true;
    trackedRect = {0, 0, 100000, 100000};
    EXPECT_EQ(errorOf([&] { capture(); }), "Out of system resources");
    EXPECT_FALSE(fs::exists(expectedName(".jpg")));

    EXPECT_FALSE(fs::exists(dir.path() / "plainfile/sub"));
    EXPECT_EQ(fs::file_size(dir.path() / "plainfile"), 1u);
    // Nothing else appeared in the scratch folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(X11CaptureTest, ProgramTokenPutsTheCaptureBesideTheProgram)
{
    const std::string folder = programFolder() + "/capture-test-shots";
    fs::remove_all(folder);
    settings.screenDir = "%PROGRAM%/capture-test-shots/nested/";
    const std::string name = capture();
    EXPECT_EQ(name, folder + "/nested/" + kFixedName + ".bmp");
    EXPECT_TRUE(fs::exists(name));
    fs::remove_all(folder);
}

TEST_F(X11CaptureTest, FolderTextWithoutTrailingSlashPrefixesTheName)
{
    settings.screenDir = dir / "shots";
    const std::string name = capture();
    EXPECT_EQ(name, (dir / "shots") + kFixedName + ".bmp");
    EXPECT_TRUE(fs::is_directory(dir.path() / "shots"));  // made, though the file lands beside it
    EXPECT_TRUE(fs::exists(name));
}

// A grab asked for ahead serves the copy of the same area; any other copy
// after it, or a second hint, still gives its own pixels, with the segment
// sized to the root or to each grab (as a one-shot process has it).
TEST_F(X11CaptureTest, GrabsAskedAheadNeverServeAnotherArea)
{
    const int w = x->width(), h = x->height();
    struct Step {
        const char* name;
        std::vector<ScreenRect> hints;
        ScreenRect copy;
    };
    const Step steps[] = {
        {"the hinted band", {{0, 32, w, 32}}, {0, 32, w, 32}},
        {"another band than the hinted one", {{0, 64, w, 32}}, {0, 96, w, 32}},
        {"the first of two hints", {{0, 0, w, 8}, {0, 8, w, 8}}, {0, 0, w, 8}},
        {"a larger area than the hint (the segment grows)", {{5, 5, 10, 10}}, {0, 0, w, h / 2}},
        {"a hint off the screen is ignored", {{w - 5, 0, 10, 10}}, {w - 5, 0, 5, 10}},
        {"no hint after a hint was used", {}, {3, 3, 40, 40}},
    };
    for (bool perGrab : {false, true}) {
        X11Screen screen;
        if (perGrab) screen.sizeSegmentToGrabs();
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.name) + (perGrab ? ", segment per grab" : ", root-sized segment"));
            for (const ScreenRect& r : s.hints) screen.prefetchArea(r);
            std::vector<uint32_t> pixels(size_t(s.copy.width) * size_t(s.copy.height));
            ASSERT_TRUE(screen.copyArea(s.copy, reinterpret_cast<uint8_t*>(pixels.data()), size_t(s.copy.width) * 4));
            int wrong = 0;
            for (int y = 0; y < s.copy.height; ++y)
                for (int px = 0; px < s.copy.width; ++px)
                    wrong +=
                        (pixels[size_t(y) * s.copy.width + px] & 0xFFFFFF) != desktop(s.copy.left + px, s.copy.top + y);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A band read in place stays intact while the next one is grabbed ahead of
// it (the server has written the next one by the time a later request on
// the same connection is answered), with either segment size, and with bands
// too tall for two to fit in the root-sized segment.
TEST_F(X11CaptureTest, ViewOutlivesTheGrabAskedAheadOfIt)
{
    const int w = x->width(), tall = x->height() * 3 / 5;
    const struct {
        const char* name;
        bool perGrab;
        int rows;
    } cases[] = {
        {"root-sized segment", false, 32},
        {"segment per grab", true, 32},
        {"bands taller than half the root", false, tall},
        {"bands taller than half the root, segment per grab", true, tall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        X11Screen screen;
        if (c.perGrab) screen.sizeSegmentToGrabs();
        for (int band = 0; band < 2; ++band) {
            const ScreenRect rows{0, band * (x->height() - c.rows), w, c.rows};
            size_t stride = 0;
            const uint8_t* view = screen.viewArea(rows, stride);
            ASSERT_NE(view, nullptr);
            screen.prefetchArea({0, band == 0 ? x->height() - c.rows : 0, w, c.rows});
            screen.pointerPosition();  // a round trip: a grab ahead is done
            int wrong = 0;
            for (int y = 0; y < rows.height; ++y)
                for (int px = 0; px < w; ++px) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, view + size_t(y) * stride + size_t(px) * 4, 4);
                    wrong += (pixel & 0xFFFFFF) != desktop(px, rows.top + y);
                }
            EXPECT_EQ(wrong, 0) << "band " << band;
        }
    }
}

// Defined last so that it runs last: from here on the process grabs without
// shared memory, as on a server that does not offer it.
TEST_F(X11CaptureTest, PlainGetImageGivesTheSamePixels)
{
    ASSERT_TRUE(testScreen().usesSharedMemory()) << "Xvfb offers MIT-SHM";
    testScreen().stopSharedMemory();
    rectCapture = true;
    trackedRect = {x->width() - 300, 7, 400, 90};  // partly off the screen
    const Picture rect = readBmp(capture());
    ASSERT_EQ(rect.width, 400);
    expectPixels(
        rect, [&](int px, int py) { return px < x->width() ? desktop(px, py) : kWhite; }, trackedRect.left,
        trackedRect.top);
    rectCapture = false;
    const Picture screen = readBmp(capture());
    ASSERT_EQ(screen.width, x->width());
    ASSERT_EQ(screen.height, x->height());
    expectPixels(screen, desktop);
}
