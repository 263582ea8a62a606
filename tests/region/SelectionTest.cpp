// Selecting by hand, without a real screen: the release rule, what the
// selection screen writes and where it returns, and what the redraw tick draws.
#include <gtest/gtest.h>

#include <QPushButton>

#include "region/Selection.h"
#include "region/SelectionScreen.h"
#include "tests/fixtures/TestDisplay.h"

namespace {

// Takes the place of the window that receives the result. The optional stays empty until
// takeSelection is called, so a test can tell "nothing written" from a rectangle of zeros, and the
// counter shows a return that happens twice as well as one that is missing.
struct FakeTarget : SelectionTarget {
    std::optional<ScreenRect> taken;
    int shown = 0;
    void takeSelection(int x, int y, int w, int h) override { taken = ScreenRect{x, y, w, h}; }
    void showAgain() override { ++shown; }
};

struct ReleaseCase {
    const char* name;
    SelectionPoint start;
    int x, y;
    std::optional<ScreenRect> expected;
};

class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTest, WritesOnlyStrictlyRightOfAndBelowTheStart)
{
    const ReleaseCase& c = GetParam();
    FakeTarget target;
    SelectionScreen form(&target, testDisplay().windows());
    // Goes through press, drag and release in the order a user would, with no event loop, so the
    // state can be checked after each step.
    form.pressAt(c.start.x, c.start.y);
    EXPECT_TRUE(form.drag.dragging);
    form.dragTo(c.x, c.y);
    form.releaseAt(c.x, c.y);
    EXPECT_FALSE(form.drag.dragging);
    // Has to end the test on a mismatch: the block below reads target.taken, which may be empty if
    // the two disagree.
    ASSERT_EQ(target.taken.has_value(), c.expected.has_value());
    if (c.expected) {
        EXPECT_EQ(target.taken->left, c.expected->left);
        EXPECT_EQ(target.taken->top, c.expected->top);
        EXPECT_EQ(target.taken->width, c.expected->width);
        EXPECT_EQ(target.taken->height, c.expected->height);
    }
    EXPECT_EQ(target.shown, 1) << "the settings window comes back either way";
}

// Here the size is the plain difference between the points, without the end pixel: 400 - 100 = 300
// and 250 - 50 = 200, and from (7, 9) to (8, 10) is 1x1. Both differences must be above zero. The
// same row gives a height of 0 and the same column a width of 0, so neither is written, and being
// below the start does not make up for being left of it.
INSTANTIATE_TEST_SUITE_P(Cases, ReleaseTest,
                         ::testing::Values(ReleaseCase{"Drag", {100, 50}, 400, 250, ScreenRect{100, 50, 300, 200}},
                                           ReleaseCase{"OnePixel", {7, 9}, 8, 10, ScreenRect{7, 9, 1, 1}},
                                           ReleaseCase{"ClickWithoutMoving", {300, 300}, 300, 300, std::nullopt},
                                           ReleaseCase{"TowardUpperLeft", {500, 500}, 300, 300, std::nullopt},
                                           ReleaseCase{"SameRow", {100, 100}, 400, 100, std::nullopt},
                                           ReleaseCase{"SameColumn", {100, 100}, 100, 400, std::nullopt},
                                           ReleaseCase{"LeftButBelow", {100, 100}, 50, 400, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionScreen, CloseButtonReturnsWithoutAChange)
{
    FakeTarget target;
    SelectionScreen form(&target, testDisplay().windows());
    form.closeButton->click();
    EXPECT_FALSE(target.taken);
    EXPECT_EQ(target.shown, 1);
}

TEST(SelectionScreen, MovesCountOnlyWhileDragging)
{
    FakeTarget target;
    SelectionScreen form(&target, testDisplay().windows());
    // Starts from a known position with no drag going on, so that the ignored move can be seen by
    // the 1 that stays.
    form.drag.dragging = false;
    form.drag.pos = {1, 2};
    form.dragTo(50, 60);
    EXPECT_EQ(form.drag.pos.x, 1);
    form.pressAt(10, 10);
    EXPECT_EQ(form.drag.pos.x, 1) << "a press leaves the position as it was";
    form.dragTo(50, 60);
    EXPECT_EQ(form.drag.pos.y, 60);
    form.drag.dragging = false;
}

// The redraw tick on a plain grey picture.
class RedrawTest : public ::testing::Test {
protected:
    // Has no alpha byte, to match the masked pixels it is compared with.
    static constexpr QRgb kGrey = 0x808080;
    void SetUp() override
    {
        // The picture and the form are given the same size, and the tests below use picture
        // coordinates throughout.
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(kGrey));
        form.setPicture(picture);
        form.resize(800, 600);
        form.show();
    }
    void TearDown() override
    {
        form.hide();
        form.drag.dragging = false;
    }
    // Cuts off the alpha byte, which pixel() returns as 0xFF for this format. Without the mask,
    // red would read 0xFFFF0000 and never equal 0xFF0000.
    QRgb at(int x, int y) const { return form.view->Picture.pixel(x, y) & 0xFFFFFF; }
    // Counts the pixels that differ from the colour, so 0 means that nothing is drawn on a plain
    // picture. The colour must be given without alpha, or each pixel would count as different.
    int countNot(QRgb colour) const
    {
        int n = 0;
        const QImage& p = form.view->Picture;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) n += (p.pixel(x, y) & 0xFFFFFF) != colour;
        return n;
    }
    FakeTarget target;
    // Holds a pointer to the target, which is declared first and so outlives the form.
    SelectionScreen form{&target, testDisplay().windows()};
};

TEST_F(RedrawTest, DrawsOutlineAndNumberBox)
{
    // Sets the drag state directly and calls the tick by hand, so the drawing is tested apart from
    // the mouse handling.
    form.drag.start = {100, 50};
    form.drag.pos = {400, 250};
    form.drag.dragging = true;
    form.redraw();
    // Outline: the four lines, each without its end pixel (400, 250).
    for (auto [x, y] : {std::pair{100, 50}, {399, 50}, {400, 50}, {400, 249}, {100, 249}, {100, 250}, {399, 250}})
        EXPECT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
    // The right line and the bottom line both end at this corner, and as neither draws its end
    // pixel it stays grey. The corners (400, 50) and (100, 250) are red because another line
    // starts there.
    EXPECT_EQ(at(400, 250), kGrey);
    EXPECT_EQ(at(101, 51), kGrey) << "inside stays clean";
    // Box (405, 255)-(510, 292) exclusive: black edge, white inside.
    for (auto [x, y] : {std::pair{405, 255}, {509, 255}, {405, 291}, {509, 291}})
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    EXPECT_EQ(at(510, 292), kGrey);
    EXPECT_EQ(at(406, 256), 0xFFFFFFu);
    // Some text pixels in the number lines ("X:100" at (410, 260), "H:200" at (463, 273)).
    int dark = 0;
    // The scan keeps clear of the box's black edge at 405 and 509 across and 255 and 291 down, so
    // only text can be dark here. A brightness limit and a minimum count are used because the
    // exact glyph pixels depend on the font.
    for (int y = 260; y < 285; ++y)
        for (int x = 410; x < 505; ++x) dark += qGray(form.view->Picture.pixel(x, y)) < 100;
    EXPECT_GT(dark, 40);
}

TEST_F(RedrawTest, DrawsNothingTowardUpperLeftAndWipesTheOldDrawing)
{
    form.drag.start = {100, 50};
    form.drag.pos = {400, 250};
    form.drag.dragging = true;
    form.redraw();
    // Makes sure there is a drawing to wipe. Otherwise the check for 0 below would pass without
    // proving anything.
    ASSERT_GT(countNot(kGrey), 0);
    // The position is still below the start, so being left of it is enough to draw nothing.
    form.drag.pos = {90, 250};  // left of the start
    form.redraw();
    EXPECT_EQ(countNot(kGrey), 0);
    form.drag.pos = {400, 250};
    form.redraw();
    form.drag.dragging = false;
    form.redraw();
    EXPECT_EQ(countNot(kGrey), 0) << "a release wipes the drawing";
}

TEST_F(RedrawTest, FollowsThePointerWithoutLeavingTraces)
{
    form.drag.start = {10, 10};
    form.drag.dragging = true;
    // Nine positions from 100 to 396, each redrawn over the one before.
    for (int x = 100; x < 400; x += 37) {
        form.drag.pos = {x, x};
        form.redraw();
    }
    QImage expected(800, 600, QImage::Format_RGB32);
    expected.fill(QColor(kGrey));
    SelectionScreen fresh{&target, testDisplay().windows()};
    fresh.setPicture(expected);
    fresh.resize(800, 600);
    fresh.show();
    // Copies the whole drag state, so both forms draw the same last position (396, 396).
    fresh.drag = form.drag;
    fresh.redraw();  // the last state drawn on a fresh copy
    // Compares the pictures pixel by pixel. Anything left over from the eight earlier positions
    // would make them differ.
    EXPECT_EQ(form.view->Picture, fresh.view->Picture);
}

}  // namespace
