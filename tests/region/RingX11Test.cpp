// The ring on a real X server: the tracker driven by the real pointer (moved
// by XTest), the screen read back on a connection of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "settings/Options.h"
#include "tests/fixtures/TestDisplay.h"
#include "tests/fixtures/X11Probe.h"

namespace {

constexpr QRgb kRed = 0xFF0000;

QRgb rgbAt(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Run the event loop as the program does, idle between timer ticks.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Follow Mouse off, the rectangle at a fixed place.
void fixRect(Options& s, const char* x, const char* y, const char* width, const char* height)
{
    s.followMouse = false;
    s.rectX = x;
    s.rectY = y;
    s.rectWidth = width;
    s.rectHeight = height;
}

struct RingCase {
    const char* name;
    std::string width, height;
    int px, py;
    ScreenRect expected;
};

class RingX11Test : public ::testing::TestWithParam<RingCase> {
protected:
    static void SetUpTestSuite() { probe().setRootPicture(patternPixel); }
    static X11Probe& probe()
    {
        static X11Probe p;
        return p;
    }
};

TEST_P(RingX11Test, RedLinesLieJustOutsideTheRectangle)
{
    const RingCase& c = GetParam();
    Options settings;
    settings.rectWidth = c.width;
    settings.rectHeight = c.height;
    RingWindow frame(testDisplay());
    RectTracker tracker(settings, frame, testDisplay());

    probe().movePointer(c.px, c.py);
    tracker.setTracking(true);
    spin(150);

    const ScreenRect r = tracker.rect();
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);

    const QImage screen = probe().grab();
    const int W = screen.width(), H = screen.height();
    auto onScreen = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H; };
    const int L = r.left, T = r.top, R = r.left + r.width, B = r.top + r.height;
    int redSeen = 0;
    // Every pixel of the four lines (columns L-2 and R, rows T-2 and B) is red ...
    for (int x = L - 2; x <= R; ++x)
        for (int y : {T - 2, B})
            if (onScreen(x, y)) {
                ASSERT_EQ(rgbAt(screen, x, y), kRed) << x << "," << y;
                ++redSeen;
            }
    for (int y = T - 2; y <= B; ++y)
        for (int x : {L - 2, R})
            if (onScreen(x, y)) {
                ASSERT_EQ(rgbAt(screen, x, y), kRed) << x << "," << y;
                ++redSeen;
            }
    EXPECT_GT(redSeen, 0);
    // ... and nothing else: the gap (L-1, T-1), the rectangle itself and the
    // pixels just outside the ring show the pattern below.
    for (int y = T - 3; y <= B + 1; ++y)
        for (int x = L - 3; x <= R + 1; ++x) {
            const bool ring =
                (x >= L - 2 && x <= R && (y == T - 2 || y == B)) || (y >= T - 2 && y <= B && (x == L - 2 || x == R));
            if (ring || !onScreen(x, y)) continue;
            ASSERT_EQ(rgbAt(screen, x, y), patternPixel(x, y) & 0xFFFFFF) << x << "," << y;
        }

    tracker.setTracking(false);
    spin(30);
    const QImage after = probe().grab(QRect(std::max(L - 2, 0), std::max(T - 2, 0), 1, 1));
    EXPECT_NE(rgbAt(after, 0, 0), kRed) << "the ring must go when tracking stops";
}

// The four pointer examples on a 1920x1080 screen.
INSTANTIATE_TEST_SUITE_P(PointerExamples, RingX11Test,
                         ::testing::Values(RingCase{"Centre", "300", "300", 500, 400, {350, 250, 300, 300}},
                                           RingCase{"OddWidth", "301", "300", 500, 400, {350, 250, 301, 300}},
                                           RingCase{"BottomRight", "300", "300", 1919, 1079, {1620, 780, 300, 300}},
                                           RingCase{"TopLeft", "300", "300", 10, 10, {0, 0, 300, 300}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window below the ring that records where it was pressed.
class PressRecorder : public QWidget {
public:
    QPoint pressedAt{-1, -1};

protected:
    void mousePressEvent(QMouseEvent* e) override { pressedAt = e->globalPosition().toPoint(); }
};

TEST(RingInput, ClicksOnTheRingReachTheWindowBelow)
{
    PressRecorder below;
    below.setWindowFlag(Qt::X11BypassWindowManagerHint);
    below.setGeometry(200, 200, 400, 400);
    below.show();
    spin(100);

    Options settings;
    fixRect(settings, "300", "300", "100", "100");
    RingWindow frame(testDisplay());
    RectTracker tracker(settings, frame, testDisplay());
    tracker.setTracking(true);
    spin(100);
    ASSERT_TRUE(frame.isVisible());

    X11Probe probe;
    probe.movePointer(298, 350);  // on the ring's left line
    probe.press();
    probe.release();
    spin(100);
    EXPECT_EQ(below.pressedAt, QPoint(298, 350));
    EXPECT_FALSE(frame.isActiveWindow());
}

TEST(RingStacking, ComesBackOnTopWhenAnotherWindowCoversIt)
{
    X11Probe probe;
    Options settings;
    fixRect(settings, "700", "300", "100", "100");
    RingWindow frame(testDisplay());
    RectTracker tracker(settings, frame, testDisplay());
    tracker.setTracking(true);
    spin(100);
    const int raisesBefore = frame.raises();
    spin(200);
    EXPECT_EQ(frame.raises(), raisesBefore) << "no restacking while nothing covers the ring";

    QWidget cover;  // mapped later, so above the ring
    cover.setWindowFlag(Qt::X11BypassWindowManagerHint);
    cover.setGeometry(650, 250, 300, 300);
    cover.show();
    spin(200);
    EXPECT_GT(frame.raises(), raisesBefore);
    EXPECT_EQ(rgbAt(probe.grab(QRect(698, 350, 1, 1)), 0, 0), kRed) << "the ring's left line is on top again";
}

// With the pointer still nothing runs; a move, an edited option and a
// covering window are each followed as the 10 ms tick would follow them.
TEST(RingMotion, StillPointerCostsNoTicksAndChangesAreFollowed)
{
    X11Probe probe;
    Options settings;
    settings.rectWidth = "100";
    settings.rectHeight = "100";
    RingWindow frame(testDisplay());
    RectTracker tracker(settings, frame, testDisplay());
    probe.movePointer(500, 400);
    tracker.setTracking(true);
    spin(100);
    EXPECT_EQ(tracker.rect(), (ScreenRect{450, 350, 100, 100}));
    const int ticks = tracker.ticks();
    spin(300);
    EXPECT_EQ(tracker.ticks(), ticks) << "a still pointer must not wake the tracking";

    struct Step {
        const char* what;
        std::function<void()> change;
        ScreenRect expected;
    };
    const Step steps[] = {
        {"pointer moved", [&] { probe.movePointer(800, 600); }, {750, 550, 100, 100}},
        {"width edited",
         [&] {
             settings.rectWidth = "200";
             tracker.optionsEdited();
         },
         {700, 550, 200, 100}},
        {"pointer moved near the corner", [&] { probe.movePointer(1919, 1079); }, {1720, 980, 200, 100}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        spin(100);
        const ScreenRect r = tracker.rect();
        EXPECT_EQ(r, step.expected);
        EXPECT_EQ(rgbAt(probe.grab(QRect(r.left - 2, r.top - 2, 1, 1)), 0, 0), kRed) << "the ring moved along";
    }
    tracker.setTracking(false);
}

}  // namespace
