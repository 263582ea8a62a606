// The Wayland screen's window-free parts: grim's PPM, sway's tree, and the
// one-picture-per-capture rule of WaylandScreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wayland/GrimShot.h"
#include "platform/wayland/ScreencopyShot.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandScreen.h"

namespace {

// Puts the bytes in as if grim had written them. One byte more than needed is reserved, so that an
// empty text still asks for a buffer; size counts only the real bytes.
void hold(ShotPicture& p, const std::string& bytes)
{
    std::memcpy(p.bytes.reserve(bytes.size() + 1), bytes.data(), bytes.size());
    p.bytes.size = bytes.size();
}

// Copies the area out with rows of exactly width * 4 bytes, so the result has no padding and can
// be compared with a plain list.
std::vector<uint8_t> pixels(const ShotPicture& p, const ScreenRect& area)
{
    std::vector<uint8_t> out(size_t(area.width) * area.height * 4);
    p.copyBgrx(area, out.data(), size_t(area.width) * 4);
    return out;
}

TEST(GrimPpm, BinaryPpmIsReadAsBgrx)
{
    ShotPicture p;
    // The comment line in the header has to be skipped. After it come 2 x 2 pixels of three bytes,
    // red first.
    hold(p, std::string("P6\n# made by grim\n2 2\n255\n") + "\x01\x02\x03\xfa\xfb\xfc" + "\x10\x20\x30\x40\x50\x60");
    readPpm(p);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    // Red, green, blue 1, 2, 3 come out as 3, 2, 1 with a zero fourth byte. The pixel at (1, 1)
    // starts at byte (1 * 2 + 1) * 3 = 9 of the data, which is 0x40.
    EXPECT_EQ(pixels(p, {0, 0, 2, 1}), (std::vector<uint8_t>{3, 2, 1, 0, 0xfc, 0xfb, 0xfa, 0}));
    EXPECT_EQ(pixels(p, {1, 1, 1, 1}), (std::vector<uint8_t>{0x60, 0x50, 0x40, 0}));
}

TEST(GrimPpm, AnythingElseIsRefusedWithAReason)
{
    // Each text breaks one rule: the magic number, one byte per sample, a size that is neither
    // zero nor huge, digits where a number belongs, and enough data. The last one needs 2 * 2 * 3
    // = 12 bytes and has 3.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a binary PPM"},
        {"P3\n1 1\n255\n0 0 0", "not a binary PPM"},
        {"P6\n1 1\n65535\n", "8 bits"},
        {"P6\n0 1\n255\n", "no usable size"},
        {"P6\n99999 99999\n255\n", "no usable size"},
        {"P6\nx 1\n255\n", "damaged header"},
        {"P6\n2 2\n255\n\x01\x02\x03", "ends early"},
    };
    for (const auto& [bytes, reason] : cases) {
        ShotPicture p;
        hold(p, bytes);
        // Caught by hand rather than with EXPECT_THROW, because the reason in the message is
        // checked too.
        try {
            readPpm(p);
            ADD_FAILURE() << "accepted: " << bytes;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

// The compositor's announced buffer: what this program reads, and absurd
// sizes refused before any memory is mapped.
TEST(GrimPpm, MissingGrimNamesItsPackage)
{
    // Kept as a copy, since the pointer from getenv may not outlive the setenv that follows.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    ShotPicture picture;
    std::string error;
    // If take() does not throw, error stays empty and the comparison below fails.
    try {
        GrimShot().take(false, false, picture);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(error, "The screen cannot be read: grim is not installed (Debian package grim)");
}

TEST(ScreencopyFrame, BufferParametersAreCheckedBeforeUse)
{
    constexpr uint32_t argb = 0, xrgb = 1, rgb565 = 0x36314752;
    // An accepted frame gives stride * height, the bytes to map. The limits are tested from both
    // sides: a width of 32768 passes and 32769 does not, and 131072 * 8192 is exactly 1 GiB and
    // still passes. In the wrapping case 0x40000001 * 4 is 4 in 32 bits, equal to the stride, so a
    // check in 32 bits would let it through.
    const struct {
        ShmFrame frame;
        size_t bytes;  // 0: refused
    } cases[] = {
        {{xrgb, 1920, 1080, 7680}, size_t(7680) * 1080},
        {{argb, 3, 2, 16}, 32},  // padded rows
        {{xrgb, 32768, 8192, 131072}, size_t(131072) * 8192},
        {{rgb565, 1920, 1080, 3840}, 0},
        {{xrgb, 0, 1080, 7680}, 0},
        {{xrgb, 1920, 0, 7680}, 0},
        {{xrgb, 32769, 10, 131076}, 0},
        {{xrgb, 1920, 1080, 7676}, 0},        // shorter than a row
        {{xrgb, 1920, 1080, 7682}, 0},        // not whole pixels
        {{xrgb, 16, 32768, 0x10000000u}, 0},  // far beyond a gigabyte
        {{xrgb, 0x40000001u, 1, 4}, 0},       // width * 4 wraps around
        {{xrgb, 32768, 32768, 131072}, 0},    // 4 GiB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.format << " " << c.frame.width << "x" << c.frame.height << " stride "
                                        << c.frame.stride);
        if (c.bytes)
            EXPECT_EQ(checkShmFrame(c.frame), c.bytes);
        else
            EXPECT_THROW(checkShmFrame(c.frame), std::runtime_error);
    }
}

// A frame in shared memory, rows padded, top-down and y-inverted: an area
// comes out as its pixels, top row first, X zero.
TEST(ScreencopyFrame, AreaIsCopiedFromPaddedAndInvertedRows)
{
    const int32_t width = 3, height = 3;
    const size_t stride = 16;
    // Three pixels fill 12 of the 16 bytes in a row. The other 4 keep 0xee, so padding copied by
    // mistake shows up.
    std::vector<uint8_t> frame(stride * height, 0xee);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &frame[size_t(y) * stride + size_t(x) * 4];
            // The first byte tells the stored place: row 2, column 1 gives 21. The fourth is 0xff
            // here and must come out as 0.
            p[0] = uint8_t(10 * y + x), p[1] = 100, p[2] = 200, p[3] = 0xff;
        }
    for (const bool bottomUp : {false, true}) {
        ShotPicture picture;
        picture.width = width;
        picture.height = height;
        picture.stride = stride;
        // The picture only points at these bytes, so frame has to live as long as it is read.
        picture.shared = frame.data();
        picture.bottomUp = bottomUp;
        uint8_t out[2 * 2 * 4] = {};
        // Picture rows 1 and 2, columns 1 and 2, into rows of 8 bytes. Top-down these are stored
        // rows 1 and 2, starting with 11 and 21; inverted they are stored rows 1 and 0, starting
        // with 11 and 1. The middle row is the same both ways, so the lower one tells them apart.
        picture.copyBgrx({1, 1, 2, 2}, out, 8);
        // Stored row r is picture row r, or height - 1 - r when inverted.
        const uint8_t top = 11, bottom = bottomUp ? 1 : 21;
        const uint8_t expected[16] = {top,    100, 200, 0, uint8_t(top + 1),    100, 200, 0,
                                      bottom, 100, 200, 0, uint8_t(bottom + 1), 100, 200, 0};
        EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0) << "bottomUp " << bottomUp;
    }
}

TEST(SwayTree, FocusedWindowRectInThePicturesPixelsOrNone)
{
    // The focused window is found under floating_nodes, not nodes, and its title holds quotes and
    // braces that must not be taken for structure.
    const std::string floating =
        R"({"type":"root","focused":false,"rect":{"x":0,"y":0,"width":1280,"height":720},"nodes":[
             {"type":"output","nodes":[{"type":"workspace","nodes":[
             {"type":"con","focused":false,"rect":{"x":0,"y":0,"width":5,"height":5}}],
             "floating_nodes":[{"type":"floating_con","focused":true,"name":"a \"quoted\" {title}",
             "rect":{"x":100,"y":120,"width":400,"height":300}}]}]}]})";
    struct Case {
        std::string json;
        ScreenRect picture;
        std::optional<ScreenRect> rect;
    };
    // The window's place is taken relative to the root's corner and then scaled by picture size
    // over root size: x 100 in a root 1280 wide becomes 200 in a picture 2560 wide, and x -90 in a
    // root starting at -100 becomes 10. Text cut short or nested 100000 deep gives no window
    // instead of an error. In the picture 1 pixel high, 300 / 720 of a row leaves nothing.
    const Case cases[] = {
        {floating, {0, 0, 1280, 720}, ScreenRect{100, 120, 400, 300}},
        // Output scale 2: grim's picture has twice the layout's pixels.
        {floating, {0, 0, 2560, 1440}, ScreenRect{200, 240, 800, 600}},
        // A layout that starts left of 0 (an output placed there).
        {R"({"type":"root","rect":{"x":-100,"y":0,"width":200,"height":50},
             "nodes":[{"type":"con","focused":true,"rect":{"x":-90,"y":2,"width":30,"height":40}}]})",
         {0, 0, 200, 50},
         ScreenRect{10, 2, 30, 40}},
        // A workspace with focus: no window has it.
        {R"({"type":"root","rect":{"x":0,"y":0,"width":9,"height":9},
             "nodes":[{"type":"workspace","focused":true,"rect":{"x":0,"y":0,"width":9,"height":9}}]})",
         {0, 0, 9, 9},
         std::nullopt},
        {R"({"type":"root","rect":{"x":0,"y":0,"width":9,"height":9},"nodes":[]})", {0, 0, 9, 9}, std::nullopt},
        {R"({"type":"root","nodes":[{"type":"con","focused":true,"rect":)", {0, 0, 9, 9}, std::nullopt},
        {std::string(100000, '['), {0, 0, 9, 9}, std::nullopt},
        // A picture far smaller than the layout leaves no pixel of the window
        // (found by fuzzing: an empty rectangle came back).
        {floating, {0, 0, 1280, 1}, std::nullopt},
        // Numbers no coordinate can hold (found by fuzzing: converting them was undefined).
        {R"({"type":"root","rect":{"x":0,"y":0,"width":9,"height":9},
             "nodes":[{"type":"con","focused":true,"rect":{"x":0,"y":7,"width":306666666666666,"height":4}}]})",
         {0, 0, 9, 9},
         std::nullopt},
        {R"({"type":"root","rect":{"x":0,"y":0,"width":9,"height":9},
             "nodes":[{"type":"con","focused":true,"rect":{"x":1e999,"y":7,"width":3,"height":4}}]})",
         {0, 0, 9, 9},
         std::nullopt},
    };
    // Only the start of the text is printed on failure, as one case is 100000 characters long.
    for (const Case& c : cases) EXPECT_EQ(focusedWindowInTree(c.json, c.picture), c.rect) << c.json.substr(0, 60);
}

TEST(SwayTree, VisibleWindowsTiledThenFloatingInThePicturesPixels)
{
    // Two tiled views, one on a hidden workspace, a split container (not a
    // view itself) and a floating view above them.
    const std::string tree =
        R"({"type":"root","rect":{"x":0,"y":0,"width":1280,"height":720},"nodes":[
             {"type":"output","visible":true,"rect":{"x":0,"y":0,"width":1280,"height":720},"nodes":[
              {"type":"workspace","visible":true,"rect":{"x":0,"y":0,"width":1280,"height":720},"nodes":[
               {"type":"con","visible":true,"rect":{"x":0,"y":0,"width":640,"height":720},"nodes":[]},
               {"type":"con","visible":true,"rect":{"x":640,"y":0,"width":640,"height":720},"nodes":[
                {"type":"con","visible":true,"rect":{"x":640,"y":0,"width":640,"height":360},"nodes":[]}]}],
               "floating_nodes":[{"type":"floating_con","visible":true,"rect":{"x":100,"y":120,"width":400,"height":300}}]},
              {"type":"workspace","visible":false,"nodes":[
               {"type":"con","visible":false,"rect":{"x":0,"y":0,"width":1280,"height":720},"nodes":[]}]}]}]})";
    // All values are doubled, as the picture is twice the layout. The split container gives way to
    // its child, 640 x 360 at x 640, which becomes 1280 x 720 at x 1280. The view on the hidden
    // workspace is left out, and the floating one comes last although its workspace is listed
    // before the hidden one.
    EXPECT_EQ(visibleWindowsInTree(tree, {0, 0, 2560, 1440}),
              (std::vector<ScreenRect>{{0, 0, 1280, 1440}, {1280, 0, 1280, 720}, {200, 240, 800, 600}}));
    // A damaged tree gives an empty list, not an exception.
    EXPECT_TRUE(visibleWindowsInTree(R"({"type":"root","nodes":[{"type":"con",)", {0, 0, 9, 9}).empty());
}

// Hands out numbered one-colour pictures.
struct CountingTaker : ScreenshotTaker {
    // Whole pictures and picked windows are counted apart, so a test can tell which kind was asked
    // for and how often.
    int taken = 0, picked = 0;
    bool pick = false;
    bool fail = false;
    void take(bool pickWindow, bool, ShotPicture& into) override
    {
        // Thrown before the counting, so a failed picture does not count as taken.
        if (fail) throw std::runtime_error("no picture");
        ++(pickWindow ? picked : taken);
        // The two kinds differ in size, 3 x 2 for a picked window and 8 x 4 for the screen, so a
        // rectangle alone shows which picture answered.
        into.width = pickWindow ? 3 : 8;
        into.height = pickWindow ? 2 : 4;
        into.bytes.size = size_t(into.width) * into.height * 4;
        // Every byte holds the picture's number: 1 for the first whole picture, 2 for the second.
        // A stale picture is recognised by it.
        std::memset(into.bytes.reserve(into.bytes.size), taken + 10 * picked, into.bytes.size);
        into.layout = ShotPicture::Layout::Bgrx;
    }
    bool canPickWindow() const override { return pick; }
};

TEST(WaylandScreenTest, OnePicturePerCaptureAndItsAnswers)
{
    auto owned = std::make_unique<CountingTaker>();
    // Taken before the move: the screen owns the taker from then on, and the reference holds as
    // long as the screen lives.
    CountingTaker& taker = *owned;
    WaylandScreen screen(std::move(owned), {}, [] { return std::optional<ScreenRect>(ScreenRect{0, 0, 80, 40}); });
    // Outside a capture the hint answers and nothing is taken.
    EXPECT_EQ(screen.primaryScreen(), (ScreenRect{0, 0, 80, 40}));
    EXPECT_EQ(taker.taken, 0);

    // From here the answers come from the picture, 8 x 4, and no longer from the hint, 80 x 40.
    screen.startCapture(false);
    EXPECT_EQ(screen.primaryScreen(), (ScreenRect{0, 0, 8, 4}));
    EXPECT_EQ(screen.rootRect(), (ScreenRect{0, 0, 8, 4}));
    uint8_t row[8] = {};
    // The last area that fits: 6 + 2 = 8 columns and 3 + 1 = 4 rows. One column further right is
    // refused as a whole, not clipped.
    EXPECT_TRUE(screen.copyArea({6, 3, 2, 1}, row, sizeof row));
    EXPECT_FALSE(screen.copyArea({7, 3, 2, 1}, row, sizeof row));  // beyond the picture
    // Two rectangles and two copies were asked for, and one picture served them all.
    EXPECT_EQ(taker.taken, 1);
    EXPECT_EQ(row[0], 1);
    // Neither a window nor a cursor without the compositor's or portal's help.
    EXPECT_EQ(screen.activeWindowFrame(), std::nullopt);
    EXPECT_FALSE(screen.cursor().has_value());

    // A new capture drops the old picture, so the next read takes number 2.
    screen.startCapture(false);
    EXPECT_TRUE(screen.copyArea({0, 0, 2, 1}, row, sizeof row));
    EXPECT_EQ(taker.taken, 2);
    EXPECT_EQ(row[0], 2);

    // A failed picture is an error, and no old picture answers for it.
    taker.fail = true;
    // Starting does not throw even now, because the picture is taken only when something asks for
    // it. The error therefore reaches the first reader.
    screen.startCapture(false);
    EXPECT_THROW(screen.copyArea({0, 0, 1, 1}, row, sizeof row), std::runtime_error);
}

TEST(WaylandScreenTest, WindowIsTheCompositorsRectOrThePickedPicture)
{
    // The function stands for the compositor. It is given the picture's rectangle and answers in
    // the picture's pixels, and its answer is passed on as it is.
    WaylandScreen told(std::make_unique<CountingTaker>(),
                       [](const ScreenRect& picture, const std::optional<ScreenRect>& layout) {
                           EXPECT_EQ(picture, (ScreenRect{0, 0, 8, 4}));
                           EXPECT_FALSE(layout);  // no outputs told: the whole layout
                           return std::optional<ScreenRect>({2, 1, 4, 2});
                       });
    told.startCapture(false);
    EXPECT_EQ(told.activeWindowFrame(), (ScreenRect{2, 1, 4, 2}));

    auto owned = std::make_unique<CountingTaker>();
    CountingTaker& taker = *owned;
    taker.pick = true;
    // With no compositor function to ask, the window has to come from the taker, which can pick
    // one.
    WaylandScreen picked(std::move(owned), {});
    picked.startCapture(false);
    // The picked picture is the window itself, so the frame is all of it, starting at 0, 0. It
    // must be asked for before primaryScreen(), which then answers from the same picture instead
    // of taking the whole screen.
    EXPECT_EQ(picked.activeWindowFrame(), (ScreenRect{0, 0, 3, 2}));
    EXPECT_EQ(picked.primaryScreen(), (ScreenRect{0, 0, 3, 2}));
    EXPECT_EQ(taker.picked, 1);
    EXPECT_EQ(taker.taken, 0);  // the whole screen was never taken
}

TEST(SwayOutputs, ActiveOutputsWithTheirPlacesAndFocus)
{
    const std::string reply = R"([
        {"name":"HEADLESS-1","active":true,"focused":false,"scale":2.0,"rect":{"x":0,"y":0,"width":640,"height":360}},
        {"name":"HDMI-A-1","active":false,"rect":{"x":0,"y":0,"width":0,"height":0}},
        {"name":"HEADLESS-2","active":true,"focused":true,"rect":{"x":640,"y":-20,"width":800,"height":600}}])";
    const std::vector<OutputPlace> outputs = outputsInReply(reply);
    // The inactive output is dropped, so outputs[1] below is the third entry of the reply. The
    // rectangles stay in layout pixels, whatever the scale, and may start below zero.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "HEADLESS-1");
    EXPECT_EQ(outputs[0].layout, (ScreenRect{0, 0, 640, 360}));
    EXPECT_FALSE(outputs[0].focused);
    EXPECT_EQ(outputs[1].layout, (ScreenRect{640, -20, 800, 600}));
    EXPECT_TRUE(outputs[1].focused);
    // Nothing at all, an object instead of a list, a text cut short and a name that is a number:
    // each gives an empty list and no exception.
    for (const char* damaged : {"", "{}", "[{\"name\":\"A\",\"rect\":", "[{\"name\":7}]"})
        EXPECT_TRUE(outputsInReply(damaged).empty()) << damaged;
}

// The desktop of two outputs, HEADLESS-1 at scale 2 (4x2 layout pixels)
// beside HEADLESS-2 at scale 1 (2x2), as a taker that can only take the
// whole desktop at the largest scale (12x4 pixels, each telling its column).
struct DesktopTaker : ScreenshotTaker {
    std::vector<std::string> asked;  // "whole" or the output's name
    void take(bool, bool, ShotPicture& into) override
    {
        asked.push_back("whole");
        // The layout is 4 + 2 = 6 wide and 2 high; at the largest scale, 2, that makes 12 x 4.
        into.width = 12;
        into.height = 4;
        into.layout = ShotPicture::Layout::Bgrx;
        into.rowsInBytes(0);
        into.bytes.size = 12 * 4 * 4;
        uint8_t* p = into.bytes.reserve(into.bytes.size);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 12; ++x) {
                uint8_t* px = p + (y * 12 + x) * 4;
                // Blue is the column and green the row, so one pixel of a cut tells where in the
                // desktop it came from.
                px[0] = uint8_t(x), px[1] = uint8_t(y), px[2] = 0, px[3] = 0xff;
            }
    }
    bool canPickWindow() const override { return false; }
    void takeOutput(const OutputPlace& output, const ScreenRect& desktop, bool withCursor, ShotPicture& into) override
    {
        ScreenshotTaker::takeOutput(output, desktop, withCursor, into);  // the cut under test
        // The inherited method gets its picture through take(), which has just added "whole"; the
        // output's name replaces that entry. back() relies on that call having been made.
        asked.back() = output.name;
    }
};

TEST(WaylandScreenTest, ScreenIsTheChosenOutputAndAWindowItsOutputsPart)
{
    const std::vector<OutputPlace> outputs = {{"HEADLESS-1", {0, 0, 4, 2}, false}, {"HEADLESS-2", {4, 0, 2, 2}, true}};
    // Filled by the window function below, to show which part of the layout it was told about.
    std::optional<ScreenRect> windowLayout;
    auto owned = std::make_unique<DesktopTaker>();
    DesktopTaker& taker = *owned;
    WaylandScreen screen(
        std::move(owned),
        [&](const ScreenRect&, const std::optional<ScreenRect>& layout) {
            windowLayout = layout;
            return std::optional<ScreenRect>(ScreenRect{1, 0, 2, 2});
        },
        {}, [&] { return outputs; });
    struct Case {
        std::string choice;
        std::string asked;
        ScreenRect picture;
        uint8_t firstColumn;  // the desktop picture's column at the picture's left edge
    };
    // HEADLESS-2 starts at layout column 4, which is column 4 * 2 = 8 of the desktop picture, and
    // its 2 x 2 layout pixels become 4 x 4 there although its own scale is 1. In this setup
    // "pointer" ends at the focused output, as the empty choice does.
    const Case cases[] = {
        {"", "HEADLESS-2", {0, 0, 4, 4}, 8},  // the focused output
        {"pointer", "HEADLESS-2", {0, 0, 4, 4}, 8},
        {"HEADLESS-1", "HEADLESS-1", {0, 0, 8, 4}, 0},
        {"all", "whole", {0, 0, 12, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Each case starts a capture of its own, or the picture of the case before would still
        // answer.
        screen.startCapture(false);
        EXPECT_TRUE(screen.takeMonitor(c.choice));
        EXPECT_EQ(screen.primaryScreen(), c.picture);
        uint8_t pixel[4] = {};
        // Read from row 1 and not row 0, so that a cut shifted up or down shows in the green byte.
        ASSERT_TRUE(screen.copyArea({0, 1, 1, 1}, pixel, 4));
        EXPECT_EQ(pixel[0], c.firstColumn);
        EXPECT_EQ(pixel[1], 1);
        EXPECT_EQ(taker.asked.back(), c.asked);
    }
    screen.startCapture(false);
    // The message has to name the outputs there are as well as the words accepted in place of a
    // name, so its full text is compared.
    try {
        screen.takeMonitor("DP-3");
        ADD_FAILURE() << "an unknown output was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "There is no monitor named 'DP-3'; the monitors are: HEADLESS-1, HEADLESS-2, or primary, pointer, "
                     "all");
    }
    // A window capture: the focused output's picture, the window placed in it.
    screen.startCapture(false);
    EXPECT_EQ(screen.activeWindowFrame(), (ScreenRect{1, 0, 2, 2}));
    // The window function gets the output's place in the layout, starting at x 4, while the frame
    // it returns counts from the left edge of that output's picture.
    EXPECT_EQ(windowLayout, (ScreenRect{4, 0, 2, 2}));
    EXPECT_EQ(taker.asked.back(), "HEADLESS-2");
}

}  // namespace
