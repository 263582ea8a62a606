#pragma once
// The commands that drive a running program over the session bus
// (`capture`, `settings`, `quit`): reading them off the command line, the
// bus address both sides agree on, and the client's call. Nothing here
// needs a window or an X connection.

#include <QString>
#include <QStringList>
#include <functional>

#include "cli/CommandLine.h"
#include "platform/SessionDisplay.h"

// What the tray program was started for, from the arguments after its name.
// Without a command word it is the tray itself, and its arguments stay Qt's
// (e.g. "-platform xcb"). With one they are read as the tarnwick launcher
// reads them, which has already refused bad ones; a capture with --output
// is refused, as the launcher makes those itself. `upload` and `uploader`
// run in this process (app/UploaderCommands.h).
ParsedCommandLine parseTrayArguments(const QStringList& args);

// The bus object and interface, and the well-known name for a display: one
// user's bus may serve several displays, and one program runs per display.
// The name ends in BusNameSuffix: ":0" -> "org.tarnwick.Tarnwick.x11_0",
// Wayland's "wayland-1" -> "org.tarnwick.Tarnwick.wl_wayland_1".
inline constexpr const char* kBusPath = "/org/tarnwick/Tarnwick";
inline constexpr const char* kBusInterface = "org.tarnwick.Tarnwick1";
QString busServiceName(const SessionDisplay& display);

// Checks a capture request's values as a caller on the bus may send them
// (quality 0: the marked one). Empty when valid, else what is wrong.
QString captureArgsError(const QString& kind, const QString& format, int quality);

// Calls the running program for a capture (without --output), settings or
// quit, with a QCoreApplication in place. Prints a capture's path on stdout and returns
// 0; prints the program's error, "Tarnwick is not running." or why the bus
// cannot be reached on stderr and returns 1.
// `captureHere`, given when a program is known to run (its lock is held):
// a capture that cannot reach it over the bus (no session bus, or the
// program is not on this one) says why on stderr and returns what
// captureHere returns, which makes the capture in this process.
int runClientCommand(const CommandLine& command, const std::function<int()>& captureHere = {});
