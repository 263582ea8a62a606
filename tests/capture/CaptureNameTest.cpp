// File naming, folder creation and cursor drawing: the window-less parts of
// a capture.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "capture/CaptureAction.h"
#include "capture/CaptureName.h"
#include "capture/CursorOverlay.h"
#include "tests/capture/FileSupport.h"
#include "tests/fixtures/ScratchFolder.h"

using namespace std::chrono;

namespace {
system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms)
{
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}
}  // namespace

TEST(CaptureNameTest, ProgramTokenIsReplacedInAnyCaseEverywhere)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"%program%/screenshots/", "/opt/tw/screenshots/"},
        {"%PROGRAM%/a", "/opt/tw/a"},
        {"%Program%/a/%pRoGrAm%/b", "/opt/tw/a//opt/tw/b"},
        {"%program%%program%", "/opt/tw/opt/tw"},
        {"%program/a", "%program/a"},
        {"program%", "program%"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expandProgramFolder(c.text, "/opt/tw"), c.expected) << c.text;
    // The folder put in is not searched again.
    EXPECT_EQ(expandProgramFolder("%program%/s", "/x/%program%"), "/x/%program%/s");
}

TEST(CaptureNameTest, TimeAndDateText)
{
    struct Case {
        system_clock::time_point t;
        const char* expected;
    };
    const Case cases[] = {
        {utc(2024, 11, 3, 14, 5, 9, 42), "14.05.09.042 - 03-11-2024"},
        {utc(2025, 1, 1, 0, 0, 0, 0), "00.00.00.000 - 01-01-2025"},
        {utc(1999, 12, 31, 23, 59, 59, 999), "23.59.59.999 - 31-12-1999"},
    };
    for (const Case& c : cases) EXPECT_EQ(captureTimeText(c.t), c.expected);
}

TEST(CaptureNameTest, ForceDirectories)
{
    ScratchFolder dir;
    EXPECT_EQ(errorOf([] { forceDirectories(""); }), "Unable to create directory");
    forceDirectories(dir / "a/b/c/");
    EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
    forceDirectories(dir / "a/b/c/");  // already there: fine
    // A folder that cannot be made is left for the file write to report.
    std::ofstream(dir / "file") << "x";
    EXPECT_NO_THROW(forceDirectories(dir / "file/sub/"));
    EXPECT_FALSE(fs::exists(dir.path() / "file/sub"));
}

TEST(CursorOverlayTest, DrawsWithAlphaInsideClip)
{
    // A 2x2 cursor: opaque red, transparent, half-covering blue (premultiplied), opaque green.
    CursorImage cur;
    cur.width = cur.height = 2;
    cur.argb = {0xFFFF0000u, 0x00000000u, 0x80000080u, 0xFF00FF00u};
    const uint32_t grey = 0x00646464;                   // 100, 100, 100
    const uint32_t halfBlueOnGrey = 0x00323232 + 0x80;  // 100 * 127/255 = 50 each, blue + 128

    struct Case {
        int32_t x, y;
        ScreenRect clip;
        std::vector<std::pair<int, uint32_t>> expected;
    };
    // Pixels of a 3x3 image as index y * 3 + x.
    const Case cases[] = {
        {0, 0, {0, 0, 3, 3}, {{0, 0xFF0000}, {1, grey}, {3, halfBlueOnGrey}, {4, 0x00FF00}}},
        {2, 2, {0, 0, 3, 3}, {{8, 0xFF0000}}},                          // clipped right and bottom
        {-1, -1, {0, 0, 3, 3}, {{0, 0x00FF00}, {1, grey}, {3, grey}}},  // clipped left and top
        {0, 0, {1, 1, 2, 2}, {{0, grey}, {4, 0x00FF00}}},               // clip rectangle
        {100, -100, {0, 0, 3, 3}, {}},                                  // far outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Image img(3, 3);
        img.fill(0, 0, 3, 3, grey);
        blendCursor(img, cur, c.x, c.y, c.clip);
        for (int i = 0; i < 9; ++i) {
            uint32_t want = grey;
            for (auto [at, v] : c.expected)
                if (at == i) want = v;
            EXPECT_EQ(img.pixel(i % 3, i / 3), want) << "pixel " << i;
        }
    }
}
