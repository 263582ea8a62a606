/*
 * Turns a few environment variables into one SessionDisplay and derives from it the Qt plugin
 * name, the lock key and the bus name suffix. The lookup comes in as a function, so the same rule
 * runs on the real environment or on a made-up one. settleQtPlatform writes its choice back to
 * QT_QPA_PLATFORM, so a later chooseDisplaySystem in this process arrives at the same kind.
 */
#include "platform/SessionDisplay.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Unset and set-to-nothing both come back as an empty string, so callers need one test.
std::string value(const EnvLookup& env, const char* name)
{
    const char* v = env(name);
    return v ? v : "";
}

// QT_QPA_PLATFORM is a ';'-separated list of fallbacks, each with optional
// ':'-separated arguments; the first entry is the one Qt tries.
bool asksForXcb(const std::string& platform)
{
    // "xcb:arg;wayland" gives "xcb"; without a separator find_first_of returns npos and substr
    // keeps the whole text.
    const std::string first = platform.substr(0, platform.find_first_of(";:"));
    return first == "xcb";
}

std::string replaced(std::string text, bool (*keep)(char))
{
    for (char& c : text)
        if (!keep(c)) c = '_';
    return text;
}

}  // namespace

SessionDisplay chooseDisplaySystem(const EnvLookup& env)
{
    // Only the exact word counts: a misspelt value must not take a real
    // session's key grabs and captures away.
    const bool qtOnly = value(env, "TARNWICK_DISPLAY_SYSTEM") == "qt";
    const std::string wayland = value(env, "WAYLAND_DISPLAY");
    if (!wayland.empty() && !asksForXcb(value(env, "QT_QPA_PLATFORM"))) return {SessionKind::Wayland, wayland, qtOnly};
    return {SessionKind::X11, value(env, "DISPLAY"), qtOnly};
}

const char* processEnv(const char* name)
{
    return std::getenv(name);
}

SessionDisplay chooseDisplaySystem()
{
    return chooseDisplaySystem(processEnv);
}

const char* qtPlatformName(SessionKind kind)
{
    return kind == SessionKind::Wayland ? "wayland" : "xcb";
}

std::optional<SessionDisplay> settleQtPlatform()
{
    const SessionDisplay display = chooseDisplaySystem();
    if (display.name.empty()) {
        std::fprintf(stderr, "Tarnwick needs an X11 display (DISPLAY is not set).\n");
        return std::nullopt;
    }
    ::setenv("QT_QPA_PLATFORM", qtPlatformName(display.kind), 1);
    return display;
}

std::string lockKey(const SessionDisplay& display)
{
    const std::string name = replaced(display.name, [](char c) { return c != '/'; });
    return display.kind == SessionKind::Wayland ? "wl-" + name : name;
}

std::string busNameSuffix(const SessionDisplay& display)
{
    std::string name = display.name;
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    // ":0.1" ends up as "x11_0_1" and "wayland-0" as "wl_wayland_0".
    name = replaced(name,
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    return (display.kind == SessionKind::Wayland ? "wl_" : "x11_") + name;
}
