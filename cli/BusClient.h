#pragma once
// The client side of the running program's session-bus interface, without
// Qt (the launcher must not load it to pass a command on): the address both
// sides agree on, and the call for `capture`, `settings` and `quit`. The
// running program's side is app/BusService.h.

#include <functional>
#include <string>

#include "cli/CommandLine.h"
#include "platform/SessionDisplay.h"

// The bus object and interface, and the well-known name for a display: one
// user's bus may serve several displays, and one program runs per display.
// The name ends in busNameSuffix(): ":0" -> "org.tarnwick.Tarnwick.x11_0",
// Wayland's "wayland-1" -> "org.tarnwick.Tarnwick.wl_wayland_1".
inline constexpr const char* kBusPath = "/org/tarnwick/Tarnwick";
inline constexpr const char* kBusInterface = "org.tarnwick.Tarnwick1";
// The error a capture the user cancelled answers with.
inline constexpr const char* kBusCancelledError = "org.tarnwick.Tarnwick1.Error.Cancelled";
std::string busServiceName(const SessionDisplay& display);

// Calls the running program for a capture (without --output), settings or
// quit. Prints a capture's path on stdout and returns 0; prints the
// program's error, "Tarnwick is not running." or why the bus cannot be
// reached on stderr and returns 1; a cancelled region prints "cancelled" on
// stderr and returns kCancelledExit.
// `captureHere`, given when a program is known to run (its lock is held):
// a capture that cannot reach it over the bus (no session bus, or the
// program is not on this one) says why on stderr and returns what
// captureHere returns, which makes the capture in this process.
int runClientCommand(const CommandLine& command, const std::function<int()>& captureHere = {});
