// The tracking tick with its ring window, driven tick by tick (offscreen,
// with Follow Mouse off so the pointer plays no part).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "settings/Options.h"
#include "tests/fixtures/TestDisplay.h"

namespace {

bool sameRect(const ScreenRect& a, const ScreenRect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Takes the inner part out of the full rectangle, which leaves a border one pixel thick. ring(103,
// 53) has a hole of 101x51 starting at (1, 1).
QRegion ring(int w, int h)
{
    return QRegion(0, 0, w, h) - QRegion(1, 1, w - 2, h - 2);
}

// The tracker is given the options and the ring window, so both are declared before it and outlive
// it. SetUp fills in the options after the tracker has been built, so these tests also rely on the
// texts being read at tick time and not at construction.
class RectTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.followMouse = false;
        settings.rectX = "10";
        settings.rectY = "20";
        settings.rectWidth = "100";
        settings.rectHeight = "50";
    }
    Options settings;
    RingWindow frame{testDisplay()};
    RectTracker tracker{settings, frame, testDisplay()};
};

TEST_F(RectTrackerTest, TickWritesTheRectangleAndPlacesTheRing)
{
    EXPECT_FALSE(tracker.tracking());
    EXPECT_EQ(tracker.ticker.interval(), 10);
    EXPECT_EQ(frame.geometry(), QRect(0, 16, 300, 300)) << "created hidden at its design bounds";
    EXPECT_FALSE(frame.isVisible());

    // Calls the tick directly. No event loop runs in these tests, so the timer cannot add ticks of
    // its own and the counts below stay exact.
    tracker.tick();
    EXPECT_TRUE(sameRect(tracker.rect(), {10, 20, 100, 50}));
    EXPECT_TRUE(frame.isVisible());
    // The ring starts two pixels left of and above the rectangle and ends one pixel past it: 10 -
    // 2 = 8, 20 - 2 = 18, 100 + 3 = 103, 50 + 3 = 53. Its lines are in columns 8 and 110, while
    // the rectangle covers 10 to 109.
    EXPECT_EQ(frame.geometry(), QRect(8, 18, 103, 53));
    EXPECT_EQ(frame.FrameRect, QRect(0, 0, 103, 53));
    EXPECT_EQ(frame.mask(), ring(103, 53));
}

TEST_F(RectTrackerTest, ReshapesOnlyWhenTheSizeChanges)
{
    for (int i = 0; i < 5; ++i) tracker.tick();
    // The first tick sets the shape. The four that follow find the same size and must leave it
    // alone.
    EXPECT_EQ(frame.shapeChanges(), 1);
    settings.rectX = "300";  // a move keeps the shape
    tracker.tick();
    EXPECT_EQ(frame.geometry().topLeft(), QPoint(298, 18));
    EXPECT_EQ(frame.shapeChanges(), 1);
    settings.rectWidth = "40";
    tracker.tick();
    EXPECT_EQ(frame.shapeChanges(), 2);
    EXPECT_EQ(frame.mask(), ring(43, 53));
}

TEST_F(RectTrackerTest, BadTextKeepsTheLastRectangleAndIsReportedOnce)
{
    QSignalSpy bad(&tracker, &RectTracker::badRectText);
    QSignalSpy valid(&tracker, &RectTracker::rectTextsValid);
    tracker.tick();
    const QRect placed = frame.geometry();

    settings.rectHeight = "";
    settings.rectX = "500";  // read after the failing field: must not count
    for (int i = 0; i < 5; ++i) tracker.tick();
    // An assertion that ends the test, because the next lines index into the recorded signals.
    ASSERT_EQ(bad.count(), 1);
    EXPECT_EQ(bad[0][0].toString(), "Height");
    EXPECT_EQ(bad[0][1].toString(), "");
    EXPECT_TRUE(sameRect(tracker.rect(), {10, 20, 100, 50}));
    EXPECT_EQ(frame.geometry(), placed);

    settings.rectHeight = "5x";  // another bad text is told again
    tracker.tick();
    tracker.tick();
    ASSERT_EQ(bad.count(), 2);
    EXPECT_EQ(bad[1][1].toString(), "5x");
    // The good tick at the start did not emit this signal, so it marks a change from bad to good
    // and not each good tick.
    EXPECT_EQ(valid.count(), 0);

    settings.rectHeight = "60";  // recovers by itself
    tracker.tick();
    tracker.tick();
    EXPECT_EQ(valid.count(), 1);
    // The left edge of 500 was typed while the height was still bad. It takes effect together with
    // the first height that can be read.
    EXPECT_TRUE(sameRect(tracker.rect(), {500, 20, 100, 60}));

    settings.rectHeight = "";  // bad again after a good tick: told again
    tracker.tick();
    EXPECT_EQ(bad.count(), 3);
}

TEST_F(RectTrackerTest, SwitchingOnAgainTellsAgain)
{
    QSignalSpy bad(&tracker, &RectTracker::badRectText);
    settings.rectWidth = "";
    tracker.setTracking(true);
    tracker.tick();
    tracker.setTracking(false);
    tracker.setTracking(true);
    tracker.tick();
    // The empty width is the same text both times, yet it counts once for each period of tracking,
    // so switching on must forget what was already reported.
    EXPECT_EQ(bad.count(), 2);
    tracker.setTracking(false);
}

TEST_F(RectTrackerTest, UntickedBorderHidesTheRingWhileTrackingGoesOn)
{
    tracker.tick();
    ASSERT_TRUE(frame.isVisible());
    settings.drawBorder = false;
    settings.rectX = "30";
    tracker.tick();
    EXPECT_FALSE(frame.isVisible());
    // The rectangle still follows the options while the ring is hidden, so the border option must
    // not end the tick early.
    EXPECT_EQ(tracker.rect().left, 30);
    settings.drawBorder = true;
    tracker.tick();
    EXPECT_TRUE(frame.isVisible());
}

TEST_F(RectTrackerTest, StoppingStopsTheTimerAndHidesTheRing)
{
    tracker.setTracking(true);
    EXPECT_TRUE(tracker.tracking());
    tracker.tick();
    tracker.setTracking(false);
    EXPECT_FALSE(tracker.tracking());
    EXPECT_FALSE(frame.isVisible());
}

// Degenerate and huge rectangles must give a usable window or none at all.
struct PlaceCase {
    const char* name;
    int l, t, w, h;
    QRect window;  // empty: no ring shown
    QRegion mask;
};

class PlaceFrameTest : public ::testing::TestWithParam<PlaceCase> {};

// The window size is the rectangle's plus 3: a size of 0 gives 3x3 with a one pixel hole, -1 gives
// 2x2 with no room for a hole, and -3 gives nothing to show. In the huge case the window runs from
// -2 to 808, which is 810 pixels, and its right and bottom lines are cut away, so the mask keeps
// just the top and left ones.
TEST_P(PlaceFrameTest, GivesTheWindowAndShape)
{
    const PlaceCase& c = GetParam();
    RingWindow frame(testDisplay());
    frame.placeFrame(c.l, c.t, c.w, c.h);
    frame.paintFrame();
    // Called for the empty cases too: asking for the ring to be shown must not bring up a window
    // that has no area.
    frame.showOnTop();
    if (c.window.isEmpty()) {
        EXPECT_TRUE(frame.FrameRect.isEmpty());
        EXPECT_FALSE(frame.isVisible());
        return;
    }
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.pos(), c.window.topLeft());
    // FrameRect is in the window's own coordinates, so it starts at (0, 0) wherever the window is
    // placed.
    EXPECT_EQ(frame.FrameRect, QRect(QPoint(), c.window.size()));
    EXPECT_EQ(frame.mask(), c.mask);
}

// The offscreen screen is 800x800; windows are cut 8 pixels beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceFrameTest,
    ::testing::Values(PlaceCase{"ZeroSize", 10, 10, 0, 0, QRect(8, 8, 3, 3), QRegion(0, 0, 3, 3) - QRegion(1, 1, 1, 1)},
                      PlaceCase{"NegativeOne", 10, 10, -1, -1, QRect(8, 8, 2, 2), QRegion(0, 0, 2, 2)},
                      PlaceCase{"TooNegative", 10, 10, -3, 50, QRect(), QRegion()},
                      PlaceCase{"Huge", 0, 0, 2147483647, 2147483647, QRect(-2, -2, 810, 810),
                                QRegion(0, 0, 810, 1) + QRegion(0, 0, 1, 810)},
                      PlaceCase{"FarOffScreen", 5000, 5000, 10, 10, QRect(), QRegion()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
