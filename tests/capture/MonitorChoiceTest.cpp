// Which rectangle a screen capture takes for each monitor word, against a
// made-up desktop of two monitors side by side (the second not at the
// origin) and one taller one below. No display needed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/MonitorChoice.h"

namespace {

// Each case passes a monitor word, the monitor list, the desktop, the pointer and the focused
// monitor's name to pickMonitor, which answers with a rectangle or an error text. Rectangles are
// left, top, width, height, so the monitors' far edges, 800 + 1200 and 800 + 700, give the
// desktop's 2000 x 1500.
const ScreenRect kDesktop{0, 0, 2000, 1500};
// The primary, HDMI-1, is neither first in the list nor at the origin, so a fallback to the first
// entry cannot pass for a fallback to the primary.
const std::vector<Monitor> kMonitors = {
    {"DP-1", {0, 0, 800, 600}, false},
    {"HDMI-1", {800, 100, 1200, 700}, true},
    {"VGA-1", {0, 800, 640, 700}, false},
};

struct Case {
    const char* what;
    std::string choice;
    std::optional<ScreenPoint> pointer;
    std::string focused;
    // Empty when the choice must be refused; an error text is then required.
    std::optional<ScreenRect> expected;
};

TEST(MonitorChoice, TakesTheRectangleEachWordNames)
{
    const ScreenRect dp{0, 0, 800, 600}, hdmi{800, 100, 1200, 700}, vga{0, 800, 640, 700};
    // Right and bottom edges are exclusive: x = 799 is still DP-1, x = 800 is HDMI-1. Point (700,
    // 700) lies below DP-1's 600 rows, above VGA-1's top at 800 and left of HDMI-1, so the primary
    // is taken.
    const std::vector<Case> cases = {
        {"usual without a focus: primary", "", std::nullopt, "", hdmi},
        {"usual with a focus: the focused one", "", std::nullopt, "VGA-1", vga},
        {"usual with a focus that is gone", "", std::nullopt, "DP-9", hdmi},
        {"primary", "primary", std::nullopt, "VGA-1", hdmi},
        {"all", "all", ScreenPoint{5, 5}, "", kDesktop},
        {"pointer on the first", "pointer", ScreenPoint{799, 599}, "", dp},
        {"pointer on the second's first column", "pointer", ScreenPoint{800, 100}, "", hdmi},
        {"pointer in the gap between monitors", "pointer", ScreenPoint{700, 700}, "", hdmi},
        {"pointer unknown", "pointer", std::nullopt, "", hdmi},
        {"by name", "VGA-1", std::nullopt, "", vga},
        {"names are exact", "vga-1", std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const MonitorPick pick = pickMonitor(c.choice, kMonitors, kDesktop, c.pointer, c.focused);
        EXPECT_EQ(pick.rect, c.expected) << c.what;
        // Exactly one of rectangle and error may be set.
        EXPECT_EQ(pick.error.empty(), c.expected.has_value()) << c.what;
    }
}

TEST(MonitorChoice, UnknownNameListsTheNames)
{
    const MonitorPick pick = pickMonitor("DP-2", kMonitors, kDesktop, std::nullopt, "");
    EXPECT_FALSE(pick.rect);
    EXPECT_EQ(pick.error,
              "There is no monitor named 'DP-2'; the monitors are: DP-1, HDMI-1, VGA-1, or primary, pointer, all");
}

TEST(MonitorChoice, DesktopWithoutNamedMonitors)
{
    // The source knows only its primary screen (no RandR monitors).
    const std::vector<Monitor> one = {{"", {0, 0, 640, 480}, true}};
    EXPECT_EQ(pickMonitor("primary", one, kDesktop, std::nullopt, "").rect, (ScreenRect{0, 0, 640, 480}));
    // With no monitors at all, the usual choice falls back to the whole desktop.
    EXPECT_EQ(pickMonitor("", {}, kDesktop, std::nullopt, "").rect, kDesktop);
    // The only entry has an empty name, so the message has no names to list.
    const MonitorPick pick = pickMonitor("DP-1", one, kDesktop, std::nullopt, "");
    EXPECT_EQ(pick.error, "There is no monitor named 'DP-1'; this desktop names none");
}

}  // namespace
