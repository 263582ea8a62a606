#pragma once
// The commands the tray program takes on its command line, and the checks
// on a capture request from the bus. The bus address and the client's call
// are the launcher's, without Qt (cli/BusClient.h). Nothing here needs a
// window or an X connection.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <string>

#include "cli/BusClient.h"
#include "cli/CommandLine.h"

// What the tray program was started for, from the arguments after its name.
// Without a command word it is the tray itself, and its arguments stay Qt's
// (e.g. "-platform xcb"). With one they are read as the tarnwick launcher
// reads them, which has already refused bad ones; a capture with --output
// is refused, as the launcher makes those itself. `upload` and `uploader`
// run in this process (app/UploaderCommands.h).
ParsedCommandLine parseTrayArguments(const QStringList& args);

// Checks a capture request's values as a caller on the bus may send them
// (quality 0: the marked one). Empty when valid, else what is wrong.
QString captureArgsError(const QString& kind, const QString& format, int quality);

// The further options of a capture request from the bus.
struct CaptureExtras {
    int delaySeconds = 0;
    bool clipboard = false;
    std::optional<std::string> monitor;  // a screen capture's monitor (platform/MonitorChoice.h)
};
// Reads them from the request's map ("delay": a whole number 0..60 as u or
// i; "clipboard": b; "monitor": s, not empty). Empty when valid, else what is
// wrong.
QString captureExtrasError(const QVariantMap& options, CaptureExtras& extras);
