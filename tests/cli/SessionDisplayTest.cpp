// The one start-up rule: which display system, and the lock and bus name
// keys derived from it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/SessionDisplay.h"

namespace {

SessionDisplay choose(const std::map<std::string, std::string>& vars)
{
    return chooseDisplaySystem([&](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
}

TEST(SessionDisplayTest, WaylandWhenItsDisplayIsSetAndQtIsNotToldXcb)
{
    struct Case {
        std::map<std::string, std::string> env;
        SessionKind kind;
        std::string name;
        bool qtOnly = false;
    };
    const Case cases[] = {
        {{{"DISPLAY", ":0"}}, SessionKind::X11, ":0"},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, SessionKind::Wayland, "wayland-0"},
        // DISPLAY is not needed for Wayland.
        {{{"WAYLAND_DISPLAY", "wayland-1"}}, SessionKind::Wayland, "wayland-1"},
        {{{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "wayland"}}, SessionKind::Wayland, "wayland-1"},
        {{{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "wayland;xcb"}}, SessionKind::Wayland, "wayland-1"},
        // Qt told to use xcb: X11 through XWayland, exactly as before.
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}}, SessionKind::X11, ":1"},
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb:no-xi"}},
         SessionKind::X11,
         ":1"},
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb;wayland"}},
         SessionKind::X11,
         ":1"},
        // An empty WAYLAND_DISPLAY names no compositor.
        {{{"DISPLAY", ":2"}, {"WAYLAND_DISPLAY", ""}}, SessionKind::X11, ":2"},
        {{}, SessionKind::X11, ""},
        // The tests' override swaps in the Qt-only display system and keeps
        // the session that names the lock and the bus; only its exact word.
        {{{"DISPLAY", ":0"}, {"TARNWICK_DISPLAY_SYSTEM", "qt"}}, SessionKind::X11, ":0", true},
        {{{"WAYLAND_DISPLAY", "wayland-1"}, {"TARNWICK_DISPLAY_SYSTEM", "qt"}},
         SessionKind::Wayland,
         "wayland-1",
         true},
        {{{"DISPLAY", ":0"}, {"TARNWICK_DISPLAY_SYSTEM", "Qt"}}, SessionKind::X11, ":0"},
        {{{"DISPLAY", ":0"}, {"TARNWICK_DISPLAY_SYSTEM", "offscreen"}}, SessionKind::X11, ":0"},
        {{{"DISPLAY", ":0"}, {"TARNWICK_DISPLAY_SYSTEM", ""}}, SessionKind::X11, ":0"},
    };
    for (const Case& c : cases) {
        const SessionDisplay got = choose(c.env);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.qtOnly, c.qtOnly) << c.name;
        EXPECT_STREQ(qtPlatformName(got.kind), c.kind == SessionKind::Wayland ? "wayland" : "xcb");
    }
}

TEST(SessionDisplayTest, LockAndBusKeysNameTheDisplayInUse)
{
    struct Case {
        SessionDisplay display;
        std::string lock, bus;
    };
    const Case cases[] = {
        {{SessionKind::X11, ":0"}, ":0", "x11_0"},
        {{SessionKind::X11, ":0.1"}, ":0.1", "x11_0_1"},
        {{SessionKind::X11, "localhost:10.0"}, "localhost:10.0", "x11_localhost_10_0"},
        {{SessionKind::X11, "/tmp/.X11-unix/X3"}, "_tmp_.X11-unix_X3", "x11__tmp__X11_unix_X3"},
        {{SessionKind::Wayland, "wayland-0"}, "wl-wayland-0", "wl_wayland_0"},
        {{SessionKind::Wayland, "/run/user/1000/wayland-1"},
         "wl-_run_user_1000_wayland-1",
         "wl__run_user_1000_wayland_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockKey(c.display), c.lock) << c.display.name;
        EXPECT_EQ(busNameSuffix(c.display), c.bus) << c.display.name;
    }
}

}  // namespace
