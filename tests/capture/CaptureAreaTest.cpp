// Which pixels each capture takes, against a made-up screen: a desktop whose
// every pixel tells its own coordinates, a primary screen anywhere on it, a
// grab the server may refuse and a cursor of one opaque pixel. No display
// needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture/BandedWriters.h"
#include "capture/Image.h"
#include "capture/ImageFiles.h"
#include "capture/MonitorScreen.h"
#include "capture/ScreenGrab.h"
#include "settings/Options.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

// The desktop's pixel at (x, y): distinct everywhere, never white.
uint32_t desktopPixel(int32_t x, int32_t y)
{
    return (uint32_t(x) << 12 | uint32_t(y)) & 0x00FFFFFE;
}

constexpr uint32_t kCursorPixel = 0xFF00FF00;  // opaque green, premultiplied

struct PixelAt {
    int32_t x, y;
};

struct FakeScreen : ScreenSource {
    ScreenRect root{0, 0, 400, 300};
    ScreenRect primary{0, 0, 400, 300};
    std::optional<ScreenRect> work;
    std::optional<ScreenRect> activeFrame;
    std::optional<PixelAt> pointer = std::nullopt;
    bool refuseGrabs = false;
    int copies = 0;
    int tallestCopy = 0;  // rows
    int prefetches = 0;

    ScreenRect rootRect() override { return root; }
    ScreenRect primaryScreen() override { return primary; }
    ScreenRect workArea() override { return work.value_or(primary); }
    std::optional<ScreenRect> activeWindowFrame() override { return activeFrame; }
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override
    {
        ++copies;
        tallestCopy = std::max(tallestCopy, int(source.height));
        EXPECT_EQ(intersect(source, root), source) << "a copy must stay inside the desktop";
        if (refuseGrabs) return false;
        for (int32_t y = 0; y < source.height; ++y)
            for (int32_t x = 0; x < source.width; ++x)
                reinterpret_cast<uint32_t*>(dst + size_t(y) * dstStride)[x] =
                    desktopPixel(source.left + x, source.top + y);
        return true;
    }
    void prefetchArea(const ScreenRect&) override { ++prefetches; }
    // With lendPixels, the desktop's pixels are lent in place, as the X
    // server's shared memory is.
    bool lendPixels = false;
    int views = 0;
    std::vector<uint32_t> desktop;
    const uint8_t* viewArea(const ScreenRect& source, size_t& stride) override
    {
        if (!lendPixels) return nullptr;
        ++views;
        if (desktop.empty()) {
            desktop.resize(size_t(root.width) * size_t(root.height));
            copyArea(root, reinterpret_cast<uint8_t*>(desktop.data()), size_t(root.width) * 4);
            --copies;
        }
        stride = size_t(root.width) * 4;
        return reinterpret_cast<const uint8_t*>(
            &desktop[size_t(source.top) * size_t(root.width) + size_t(source.left)]);
    }
    std::optional<CursorImage> cursor() override
    {
        if (!pointer) return std::nullopt;
        CursorImage c;
        c.x = pointer->x;
        c.y = pointer->y;
        c.width = c.height = 1;
        c.argb = {kCursorPixel};
        return c;
    }
};

struct AreaCase {
    const char* name;
    ScreenRect primary;
    std::optional<ScreenRect> work;         // none: the whole primary screen
    std::optional<ScreenRect> activeFrame;  // for window captures
    std::optional<ScreenRect> rect;         // a Rect Capture rectangle (screen coordinates)
    bool window, showTaskbar, refuse;
    ScreenRect expected;  // desktop area the image shows, size of the image
    ScreenRect copied;    // the part of it that holds desktop pixels
    std::optional<PixelAt> pointer = std::nullopt;
    std::optional<PixelAt> cursorAt = std::nullopt;  // image pixel of the cursor
};

class CaptureAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(CaptureAreaTest, TakesTheRightPixels)
{
    const AreaCase& c = GetParam();
    FakeScreen screen;
    screen.primary = c.primary;
    screen.work = c.work;
    screen.activeFrame = c.activeFrame;
    screen.refuseGrabs = c.refuse;
    screen.pointer = c.pointer;
    Options settings;
    settings.showTaskbar = c.showTaskbar;
    settings.drawCursor = c.pointer.has_value();
    Image image;
    if (c.rect)
        grabRect(c.rect->left, c.rect->top, c.rect->width, c.rect->height, settings, screen, image);
    else
        grabScreen(c.window, settings, screen, image);

    ASSERT_EQ(image.width, c.expected.width);
    ASSERT_EQ(image.height, c.expected.height);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const int32_t dx = c.expected.left + x, dy = c.expected.top + y;
            uint32_t want = Image::kWhite;
            if (!c.refuse && dx >= c.copied.left && dx < c.copied.right() && dy >= c.copied.top &&
                dy < c.copied.bottom())
                want = desktopPixel(dx, dy);
            if (c.cursorAt && x == c.cursorAt->x && y == c.cursorAt->y) want = kCursorPixel & 0x00FFFFFF;
            ASSERT_EQ(image.pixel(x, y) & 0x00FFFFFF, want) << "image pixel " << x << "," << y;
        }
}

const ScreenRect kLeftScreen{0, 0, 400, 300};

// One case a row, so the cases read as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureAreaTest,
    ::testing::Values(
        AreaCase{"WholePrimaryScreen", kLeftScreen, {}, {}, {}, false, false, false, {0, 0, 400, 300}, {0, 0, 400, 300}},
        AreaCase{"PrimaryNotAtTheOrigin", {100, 50, 200, 150}, {}, {}, {}, false, false, false, {100, 50, 200, 150}, {100, 50, 200, 150}},
        AreaCase{"RefusedGrabIsWhite", kLeftScreen, {}, {}, {}, false, false, true, {0, 0, 400, 300}, {}},
        AreaCase{"TaskbarAtTheTop", kLeftScreen, ScreenRect{0, 30, 400, 270}, {}, {}, false, true, false, {0, 30, 400, 270}, {0, 30, 400, 270}},
        AreaCase{"TaskbarAtASideKeepsTheHeight", kLeftScreen, ScreenRect{40, 0, 360, 300}, {}, {}, false, true, false, {0, 0, 400, 300}, {0, 0, 400, 300}},
        AreaCase{"TaskbarOptionOff", kLeftScreen, ScreenRect{0, 0, 400, 270}, {}, {}, false, false, false, {0, 0, 400, 300}, {0, 0, 400, 300}},
        AreaCase{"FrameReachingOutsideTheDesktop", kLeftScreen, {}, ScreenRect{-20, 250, 100, 80}, {}, true, false, false, {-20, 250, 100, 80}, {0, 250, 80, 50}},
        AreaCase{"NoActiveWindowTakesTheScreen", {100, 50, 200, 150}, {}, {}, {}, true, false, false, {100, 50, 200, 150}, {100, 50, 200, 150}},
        AreaCase{"RectOnAPrimaryNotAtTheOrigin", {100, 50, 200, 150}, {}, {}, ScreenRect{10, 20, 30, 40}, false, false, false, {110, 70, 30, 40}, {110, 70, 30, 40}},
        AreaCase{"RectPartlyOffTheScreen", {100, 50, 200, 150}, {}, {}, ScreenRect{180, 130, 40, 40}, false, false, false, {280, 180, 40, 40}, {280, 180, 20, 20}},
        AreaCase{"CursorInAWindowIsRelativeToTheFrame", kLeftScreen, {}, ScreenRect{50, 60, 100, 80}, {}, true, false, false, {50, 60, 100, 80}, {50, 60, 100, 80}, PixelAt{70, 100}, PixelAt{20, 40}},
        AreaCase{"CursorBelowATopPanel", kLeftScreen, ScreenRect{0, 30, 400, 270}, {}, {}, false, true, false, {0, 30, 400, 270}, {0, 30, 400, 270}, PixelAt{10, 40}, PixelAt{10, 10}},
        AreaCase{"CursorInARectOnAPrimaryNotAtTheOrigin", {100, 50, 200, 150}, {}, {}, ScreenRect{10, 20, 30, 40}, false, false, false, {110, 70, 30, 40}, {110, 70, 30, 40}, PixelAt{115, 75}, PixelAt{5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The files every capture writes (the resident program's too) are read off
// the screen in bands, each asked for ahead of its encoding, and hold exactly
// the bytes of the whole picture written at once.
TEST(CaptureFilesTest, AreWrittenInBandsWithTheWholePicturesBytes)
{
    struct Case {
        const char* name;
        bool bitmap, window;
        std::optional<ScreenRect> rect;
    };
    const Case cases[] = {
        {"screen jpeg", false, false, {}},
        {"screen bmp", true, false, {}},
        {"window jpeg", false, true, {}},
        {"rect bmp", true, false, ScreenRect{10, 20, 150, 200}},
        {"rect jpeg", false, false, ScreenRect{10, 20, 150, 200}},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScreen screen;
        screen.activeFrame = ScreenRect{20, 10, 300, 250};
        screen.pointer = PixelAt{60, 70};
        Options settings;
        settings.drawCursor = true;
        const std::string banded = (dir.path() / "banded").string(), whole = (dir.path() / "whole").string();
        Image image;
        if (c.rect) {
            const ScreenRect& r = *c.rect;
            if (c.bitmap)
                saveRectBmp(r.left, r.top, r.width, r.height, banded, settings, screen);
            else
                saveRectJpeg(r.left, r.top, r.width, r.height, banded, settings, screen, 80);
        } else if (c.bitmap) {
            saveScreenBmp(c.window, banded, settings, screen);
        } else {
            saveScreenJpeg(c.window, banded, settings, screen, 80);
        }
        EXPECT_LE(screen.tallestCopy, kBandRows);
        EXPECT_GT(screen.prefetches, 0);
        if (c.rect)
            grabRect(c.rect->left, c.rect->top, c.rect->width, c.rect->height, settings, screen, image);
        else
            grabScreen(c.window, settings, screen, image);
        if (c.bitmap)
            writeBmpFile(image, whole);
        else
            writeJpegFile(image, 80, whole);
        EXPECT_EQ(readFile(banded), readFile(whole));
    }
}

// A monitor chosen for a capture still lends the source's pixels in place:
// the one-shot command then encodes straight out of the X server's memory
// instead of copying every band first.
TEST(CaptureFilesTest, AChosenMonitorReadsTheSourcesPixelsInPlace)
{
    ScratchFolder dir;
    FakeScreen screen;
    screen.primary = {100, 50, 200, 150};
    screen.lendPixels = true;
    MonitorScreen chosen(screen, "primary");
    Options settings;
    const std::string banded = (dir.path() / "banded").string(), whole = (dir.path() / "whole").string();
    saveScreenJpeg(false, banded, settings, chosen, 80);
    EXPECT_EQ(screen.copies, 0);
    EXPECT_GT(screen.views, 0);
    screen.lendPixels = false;
    Image image;
    grabScreen(false, settings, screen, image);
    writeJpegFile(image, 80, whole);
    EXPECT_EQ(readFile(banded), readFile(whole));
}

}  // namespace
