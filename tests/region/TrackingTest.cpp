// The tick's arithmetic on a 1920x1080 screen.
#include <gtest/gtest.h>

#include "region/Tracking.h"

namespace {

struct TrackCase {
    const char* name;
    // Kept as text, as the options hold them, so that the parsing is tested along with the
    // arithmetic.
    std::string width, height, x, y;
    bool follow;
    int px, py;
    ScreenRect expected;
};

class TrackRectTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackRectTest, GivesTheRectangle)
{
    const TrackCase& c = GetParam();
    // The last two values are the screen's width and height, the pair before them is the pointer.
    const TrackingOutcome out = trackRect({c.width, c.height, c.x, c.y, c.follow, c.px, c.py, 1920, 1080});
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rect.left, c.expected.left);
    EXPECT_EQ(out.rect.top, c.expected.top);
    EXPECT_EQ(out.rect.width, c.expected.width);
    EXPECT_EQ(out.rect.height, c.expected.height);
}

// When following, half the size is taken from the pointer: 500 - 300 / 2 = 350. Halves are cut
// toward zero, so 301 gives 150 and -301 gives -150, which puts the left edge at 650. A rectangle
// past the far edge is pulled back, 1920 - 300 = 1620, and the limit at 0 wins over that: a width
// of 2000 would give -80 but ends at 0. In the huge case left plus width does not fit in 32 bits,
// so a plain int sum would wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackRectTest,
    ::testing::Values(
        TrackCase{"CentredOnPointer", "300", "300", "0", "0", true, 500, 400, {350, 250, 300, 300}},
        TrackCase{"OddWidthHalfTruncates", "301", "300", "0", "0", true, 500, 400, {350, 250, 301, 300}},
        TrackCase{"NegativeOddHalfTruncatesTowardZero", "-301", "300", "0", "0", true, 500, 400, {650, 250, -301, 300}},
        TrackCase{"BottomRightCorner", "300", "300", "0", "0", true, 1919, 1079, {1620, 780, 300, 300}},
        TrackCase{"TopLeftCorner", "300", "300", "0", "0", true, 10, 10, {0, 0, 300, 300}},
        TrackCase{"FixedPastRightEdge", "300", "300", "1800", "0", false, 0, 0, {1620, 0, 300, 300}},
        TrackCase{"FixedEndingExactlyAtEdge", "300", "300", "1620", "780", false, 0, 0, {1620, 780, 300, 300}},
        TrackCase{"FixedIgnoresPointer", "300", "200", "5", "7", false, 900, 900, {5, 7, 300, 200}},
        TrackCase{"WiderThanScreenFollowing", "2000", "300", "0", "0", true, 1500, 400, {0, 250, 2000, 300}},
        TrackCase{"WiderThanScreenFixed", "2000", "300", "700", "0", false, 0, 0, {0, 0, 2000, 300}},
        TrackCase{"OptionFileIntegerForms", "$20", " 7", "0x10", "+3", false, 0, 0, {16, 3, 32, 7}},
        TrackCase{"HugeValuesDoNotWrap", "2147483647", "1", "2147483647", "0", false, 0, 0, {0, 0, 2147483647, 1}},
        TrackCase{"ZeroSizeUsedUnchanged", "0", "0", "10", "10", false, 0, 0, {10, 10, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    std::string width, height, x, y;
    bool follow;
    RectField field;
    std::string text;
};

class TrackRectFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(TrackRectFailTest, NamesTheFirstBadFieldInReadingOrder)
{
    const FailCase& c = GetParam();
    const TrackingOutcome out = trackRect({c.width, c.height, c.x, c.y, c.follow, 500, 400, 1920, 1080});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.failedField, c.field);
    EXPECT_EQ(out.failedText, c.text);
}

// Several cases hold more than one bad text, and the first one read is named: width before X, and
// X before Y. 4294967296 is 2 to the power of 32, and must be refused and not wrap round to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackRectFailTest,
    ::testing::Values(FailCase{"EmptyWidth", "", "300", "0", "0", true, RectField::Width, ""},
                      FailCase{"WidthBeforeX", "1a", "300", "", "0", false, RectField::Width, "1a"},
                      FailCase{"Height", "300", "-", "0", "0", true, RectField::Height, "-"},
                      FailCase{"XWhenFixed", "300", "300", "", "", false, RectField::X, ""},
                      FailCase{"YWhenFixed", "300", "300", "1", "4294967296", false, RectField::Y, "4294967296"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackRect, FollowingTheMouseDoesNotReadXAndY)
{
    // Both texts are unreadable, yet the result is good, because they are not looked at while the
    // pointer sets the place.
    EXPECT_TRUE(trackRect({"300", "300", "", "junk", true, 500, 400, 1920, 1080}).ok);
}

}  // namespace
