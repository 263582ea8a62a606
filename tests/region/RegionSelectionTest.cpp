// Picking a region on the frozen desktop, without a window: drags, clicks on
// windows, arrow keys, and the mapping from Qt's units to screen pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "region/MonitorArea.h"
#include "region/RegionSelection.h"

namespace {

const ScreenRect kDesktop{0, 0, 3840, 1080};  // two 1920x1080 monitors side by side
// Bottom first: a big window, a small one above it, one half off the desktop.
const std::vector<ScreenRect> kWindows = {{100, 100, 800, 600}, {300, 200, 200, 100}, {3700, 900, 400, 400}};

struct PointerCase {
    const char* name;
    std::vector<ScreenPoint> path;  // press at the first, move through the middle, release at the last
    // Empty when the gesture must select nothing.
    std::optional<ScreenRect> expected;
};

class PointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, SelectsWhatTheDragSpansOrTheWindowClicked)
{
    const PointerCase& c = GetParam();
    RegionSelection s(kDesktop, kWindows);
    s.press(c.path.front());
    // Sends just the points between the first and the last. A path of two points therefore gives a
    // press and a release with no move, which is a plain click. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < c.path.size(); ++i) s.move(c.path[i]);
    s.release(c.path.back());
    EXPECT_FALSE(s.dragging());
    EXPECT_EQ(s.selection(), c.expected);
}

// Both end pixels belong to a drag: from 100 to 399 is 399 - 100 + 1 = 300 wide. Points outside
// the desktop are pulled in first, so a drag from (3800, 1000) to (-50, -70) ends at (0, 0) and is
// 3801x1001. A pointer that strays 2 pixels from the press still clicks, while 3 pixels make a
// drag. A clicked window is cut to the desktop: the one at (3700, 900) keeps 3840 - 3700 = 140 by
// 1080 - 900 = 180.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointerTest,
    ::testing::Values(
        PointerCase{"DownRight", {{100, 50}, {250, 150}, {399, 249}}, ScreenRect{100, 50, 300, 200}},
        PointerCase{"UpLeftIncludesBothEnds", {{399, 249}, {200, 100}, {100, 50}}, ScreenRect{100, 50, 300, 200}},
        PointerCase{"AcrossMonitors", {{1800, 10}, {2000, 20}, {2019, 29}}, ScreenRect{1800, 10, 220, 20}},
        PointerCase{"PastTheDesktopIsClamped", {{3800, 1000}, {5000, 2000}, {-50, -70}}, ScreenRect{0, 0, 3801, 1001}},
        PointerCase{"ClickPicksTopMostWindow", {{350, 250}, {350, 250}}, ScreenRect{300, 200, 200, 100}},
        PointerCase{"ShakyClickIsStillAClick", {{150, 150}, {152, 148}, {151, 151}}, ScreenRect{100, 100, 800, 600}},
        PointerCase{"ClickOnWindowOffTheEdgeIsClipped", {{3800, 1000}, {3800, 1000}}, ScreenRect{3700, 900, 140, 180}},
        PointerCase{"ClickOnTheDesktopPicksNothing", {{2000, 50}, {2000, 50}}, std::nullopt},
        PointerCase{"SmallDragIsADrag", {{10, 10}, {13, 10}, {13, 10}}, ScreenRect{10, 10, 4, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionSelection, HoverOutlinesTheTopMostWindowOnlyWhileNoButtonIsHeld)
{
    RegionSelection s(kDesktop, kWindows);
    // This point lies in both the big and the small window. The later entry in the list is the
    // upper one and wins.
    s.move({350, 250});
    EXPECT_EQ(s.hovered(), (ScreenRect{300, 200, 200, 100}));
    s.move({120, 120});
    EXPECT_EQ(s.hovered(), (ScreenRect{100, 100, 800, 600}));
    s.move({2000, 50});
    EXPECT_EQ(s.hovered(), std::nullopt);
    // The press lands on the big window and the move crosses the small one, yet neither may be
    // outlined while the button is down.
    s.press({120, 120});
    s.move({350, 250});
    EXPECT_TRUE(s.dragging());
    EXPECT_EQ(s.hovered(), std::nullopt);
}

TEST(RegionSelection, ANewDragReplacesTheLastSelection)
{
    RegionSelection s(kDesktop, kWindows);
    // A click without movement selects the small window first, so there is an old selection for
    // the drag to replace.
    s.press({350, 250});
    s.release({350, 250});
    s.press({10, 10});
    s.move({19, 29});
    EXPECT_EQ(s.selection(), (ScreenRect{10, 10, 10, 20})) << "shown while dragging";
    s.release({19, 29});
    EXPECT_EQ(s.selection(), (ScreenRect{10, 10, 10, 20}));
}

struct ArrowCase {
    const char* name;
    ScreenRect from;
    RegionSelection::Arrow key;
    // False moves the whole rectangle. True keeps its left and top edges and moves the right or
    // bottom one.
    bool resize;
    int times;
    ScreenRect expected;
};

class ArrowTest : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowTest, MovesOrResizesByOnePixelInsideTheDesktop)
{
    const ArrowCase& c = GetParam();
    // With no windows in the list, the drag below cannot be mistaken for a click that picks one.
    RegionSelection s(kDesktop, {});
    // Select `from` with a drag from its corner to its last pixel.
    s.press({c.from.left, c.from.top});
    // The last pixel is part of the selection, hence the - 1: 50x40 at (100, 100) ends at (149,
    // 139).
    s.move({c.from.left + c.from.width - 1, c.from.top + c.from.height - 1});
    s.release({c.from.left + c.from.width - 1, c.from.top + c.from.height - 1});
    // Stops here if the drag did not give the starting rectangle, since the arrow results would
    // mean nothing then.
    ASSERT_EQ(s.selection(), c.from);
    for (int i = 0; i < c.times; ++i) s.arrow(c.key, c.resize);
    EXPECT_EQ(s.selection(), c.expected);
}

using A = RegionSelection::Arrow;
// The cases with several presses run into a limit before the presses are used up. Moving down from
// 1038 stops at 1080 - 40 = 1040 after two of five steps, and the size stays as it was. Widening
// at 3830 stops at 3840 - 3830 = 10, and shrinking a width of 3 stops at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowTest,
    ::testing::Values(ArrowCase{"Right", {100, 100, 50, 40}, A::Right, false, 1, {101, 100, 50, 40}},
                      ArrowCase{"LeftTwice", {100, 100, 50, 40}, A::Left, false, 2, {98, 100, 50, 40}},
                      ArrowCase{"Up", {100, 100, 50, 40}, A::Up, false, 1, {100, 99, 50, 40}},
                      ArrowCase{"Down", {100, 100, 50, 40}, A::Down, false, 1, {100, 101, 50, 40}},
                      ArrowCase{"StopsAtTheLeftEdge", {1, 5, 50, 40}, A::Left, false, 3, {0, 5, 50, 40}},
                      ArrowCase{"StopsAtTheBottomEdge", {10, 1038, 50, 40}, A::Down, false, 5, {10, 1040, 50, 40}},
                      ArrowCase{"ShiftRightWidens", {100, 100, 50, 40}, A::Right, true, 1, {100, 100, 51, 40}},
                      ArrowCase{"ShiftUpShortens", {100, 100, 50, 40}, A::Up, true, 1, {100, 100, 50, 39}},
                      ArrowCase{"NeverBelowOnePixel", {100, 100, 3, 40}, A::Left, true, 5, {100, 100, 1, 40}},
                      ArrowCase{"NeverPastTheRightEdge", {3830, 0, 8, 10}, A::Right, true, 5, {3830, 0, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionSelection, ArrowsWithoutASelectionChangeNothing)
{
    RegionSelection s(kDesktop, {});
    // Tries one move and one resize, as both need a rectangle to work on and must do nothing
    // without it.
    s.arrow(A::Right, false);
    s.arrow(A::Down, true);
    EXPECT_EQ(s.selection(), std::nullopt);
}

struct MappingCase {
    const char* name;
    ScreenRect logical;
    double scale;
    // A position inside the monitor, in Qt's units and counted from the monitor's own corner. It
    // is fractional because half a unit can be a whole pixel: 100.5 at scale 2 is pixel 201.
    double localX, localY;
    ScreenRect pixels;
    ScreenPoint point;
};

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTest, GivesScreenPixels)
{
    const MappingCase& c = GetParam();
    const MonitorArea m(c.logical, c.scale);
    EXPECT_EQ(m.pixels(), c.pixels);
    const ScreenPoint p = m.toPixels(c.localX, c.localY);
    EXPECT_EQ(p.x, c.point.x);
    EXPECT_EQ(p.y, c.point.y);
}

// The monitor's corner is scaled along with its size, so a second monitor at 960 with scale 2
// begins at pixel 1920. Pointer positions are cut down and not rounded to the nearest: 1535.9 *
// 1.25 = 1919.875 gives 1919, the last column, where rounding up would give 1920 and leave the
// monitor. Likewise 3 * 1.5 = 4.5 gives 4. Positions past the edge are not clamped here: 970 * 2 =
// 1940.
INSTANTIATE_TEST_SUITE_P(
    Cases, MappingTest,
    ::testing::Values(
        MappingCase{"Unscaled", {0, 0, 1920, 1080}, 1, 100, 50, {0, 0, 1920, 1080}, {100, 50}},
        MappingCase{"SecondMonitor", {1920, 0, 1280, 1024}, 1, 10, 20, {1920, 0, 1280, 1024}, {1930, 20}},
        MappingCase{"Double", {0, 0, 960, 540}, 2, 100.5, 50, {0, 0, 1920, 1080}, {201, 100}},
        MappingCase{"DoubleSecondMonitor", {960, 0, 960, 540}, 2, 0, 0, {1920, 0, 1920, 1080}, {1920, 0}},
        MappingCase{"OneAndAQuarter", {0, 0, 1536, 864}, 1.25, 1535.9, 863.9, {0, 0, 1920, 1080}, {1919, 1079}},
        MappingCase{"OneAndAHalfBelow", {0, 720, 1280, 720}, 1.5, 3, 3, {0, 1080, 1920, 1080}, {4, 1084}},
        MappingCase{"PastTheEdgeGoesOnToTheNeighbour", {0, 0, 960, 540}, 2, 970, -1, {0, 0, 1920, 1080}, {1940, -2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorArea, ScaleIsThePicturesPixelsOverTheLayoutsUnits)
{
    EXPECT_DOUBLE_EQ(MonitorArea::scaleFor(3840, 1920), 2.0);
    EXPECT_DOUBLE_EQ(MonitorArea::scaleFor(4800, 3840), 1.25);
    // A layout width of zero must give a scale of 1 and not a division by zero.
    EXPECT_DOUBLE_EQ(MonitorArea::scaleFor(3840, 0), 1.0) << "no layout known";
}

}  // namespace
