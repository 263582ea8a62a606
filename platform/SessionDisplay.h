#pragma once
// Which display system this process uses, decided from the environment by
// the one rule that the launcher, the tray program, OpenDisplaySystem(), the
// single-instance lock and the bus name all follow: Wayland when
// WAYLAND_DISPLAY is set and QT_QPA_PLATFORM does not ask for xcb; X11
// (DISPLAY) otherwise. TARNWICK_DISPLAY_SYSTEM=qt puts the Qt-only display
// system in the X11 or Wayland one's place (tests on Qt's offscreen
// platform); the session still names the lock and the bus. No Qt.

#include <functional>
#include <optional>
#include <string>

enum class SessionKind { X11, Wayland };

struct SessionDisplay {
    SessionKind kind = SessionKind::X11;
    std::string name;     // DISPLAY or WAYLAND_DISPLAY as set; empty when unset
    bool qtOnly = false;  // served by the Qt-only display system
};

// Reads one environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

SessionDisplay chooseDisplaySystem(const EnvLookup& env);
// From this process's environment.
SessionDisplay chooseDisplaySystem();
// This process's environment as an EnvLookup.
const char* processEnv(const char* name);

// The Qt platform plugin that serves the session: "xcb" or "wayland".
const char* qtPlatformName(SessionKind kind);
// For a program about to start Qt: this process's session, with
// QT_QPA_PLATFORM set to its plugin, so that Qt and the display system's
// own services (key grabs, captures) follow one choice. None, after a
// message on standard error, when there is no display.
std::optional<SessionDisplay> settleQtPlatform();

// The display's part of the lock file name: DISPLAY with '/' as '_' (as
// before Wayland), "wl-" and WAYLAND_DISPLAY likewise for Wayland.
std::string lockKey(const SessionDisplay& display);

// The last element of the running program's bus name: "x11_" or "wl_" and the
// display name without a leading ':', every character other than an ASCII
// letter or digit as '_'.
std::string busNameSuffix(const SessionDisplay& display);
