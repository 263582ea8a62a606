#pragma once
// The commands that drive a running program over the session bus
// (`capture`, `settings`, `quit`): reading them off the command line, the
// bus address both sides agree on, and the client's call. Nothing here
// needs a window or an X connection.

#include <QString>
#include <QStringList>
#include <optional>

struct ClientCommand {
    enum class Verb { Tray, Capture, Settings, Quit, Bad } verb = Verb::Tray;
    QString kind;                // Capture: "screen", "window" or "rect"
    QString format;              // Capture: "bmp", "jpeg", or empty for the marked one
    std::optional<int> quality;  // Capture: 10..100, none for the marked one
};

// The arguments after the program's name. No command word: Tray (the tray
// program starts as before). A command word with arguments it does not
// take: Bad.
ClientCommand ParseClientCommand(const QStringList& args);
QString ClientUsage();

// The bus object and interface, and the well-known name for a display: one
// user's bus may serve several displays, and one program runs per display.
// Every character outside [A-Za-z0-9] becomes '_' (a leading ':' is
// dropped), behind a prefix so that no element starts with a digit:
// ":0" -> "org.tarnwick.Tarnwick.x11_0".
inline constexpr const char* kBusPath = "/org/tarnwick/Tarnwick";
inline constexpr const char* kBusInterface = "org.tarnwick.Tarnwick1";
QString BusServiceName(const QString& display);

// Checks a capture request's values as a caller on the bus may send them
// (quality 0: the marked one). Empty when valid, else what is wrong.
QString CaptureArgsError(const QString& kind, const QString& format, int quality);

// Calls the running program for `command` (not Tray or Bad) with a
// QCoreApplication in place. Prints a capture's path on stdout and returns
// 0; prints the program's error, "Tarnwick is not running." or why the bus
// cannot be reached on stderr and returns 1.
int RunClientCommand(const ClientCommand& command);
