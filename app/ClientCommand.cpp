#include "app/ClientCommand.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <cstdio>

#include "common/PrintableText.h"

namespace {

constexpr int kMinQuality = 10, kMaxQuality = 100;  // the tray menu's range

// Bus replies carry the program's messages, which quote hosts and files:
// their control characters are shown escaped.
void printLine(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", printableText(text.toStdString()).c_str());
}

// The words the bus interface takes.
QString kindWord(CaptureKind kind)
{
    switch (kind) {
        case CaptureKind::Window:
            return QStringLiteral("window");
        case CaptureKind::Rect:
            return QStringLiteral("rect");
        case CaptureKind::Screen:
            break;
    }
    return QStringLiteral("screen");
}

QString formatWord(FormatChoice format)
{
    switch (format) {
        case FormatChoice::Bmp:
            return QStringLiteral("bmp");
        case FormatChoice::Jpeg:
            return QStringLiteral("jpeg");
        case FormatChoice::Configured:
            break;
    }
    return {};
}

}  // namespace

ParsedCommandLine parseTrayArguments(const QStringList& args)
{
    static const QStringList commandWords = {"capture",  "settings",  "quit",  "upload",
                                             "uploader", "--version", "--help"};
    if (args.isEmpty() || !commandWords.contains(args[0])) return {true, {}, {}};
    std::vector<std::string> words;
    for (const QString& a : args) words.push_back(a.toStdString());
    ParsedCommandLine parsed = parseCommandLine(words);
    if (parsed.ok && parsed.line.output) return {false, {}, "--output is written by the tarnwick command itself"};
    return parsed;
}

QString busServiceName(const SessionDisplay& display)
{
    return QStringLiteral("org.tarnwick.Tarnwick.") + QString::fromStdString(busNameSuffix(display));
}

QString captureArgsError(const QString& kind, const QString& format, int quality)
{
    if (kind != QLatin1String("screen") && kind != QLatin1String("window") && kind != QLatin1String("rect"))
        return QStringLiteral("The capture kind is screen, window or rect, not '%1'").arg(kind);
    if (!format.isEmpty() && format != QLatin1String("bmp") && format != QLatin1String("jpeg"))
        return QStringLiteral("The format is bmp or jpeg, not '%1'").arg(format);
    if (quality != 0 && (quality < kMinQuality || quality > kMaxQuality))
        return QStringLiteral("The quality is a number from %1 to %2, not %3")
            .arg(kMinQuality)
            .arg(kMaxQuality)
            .arg(quality);
    return {};
}

int runClientCommand(const CommandLine& command, const std::function<int()>& captureHere)
{
    const SessionDisplay display = chooseDisplaySystem();
    if (display.name.empty()) {
        printLine(stderr, QStringLiteral("Tarnwick cannot be reached: DISPLAY is not set."));
        return 1;
    }
    const bool capture = command.command == Command::Capture;
    // The program runs but this caller cannot talk to it (a terminal
    // without the program's bus): the capture is still wanted.
    auto captureInstead = [&](const QString& why) {
        printLine(stderr, QStringLiteral("Tarnwick is running but cannot be reached: %1. This command makes the "
                                         "capture itself, with the options in config.ini and without uploading.")
                              .arg(why));
        return captureHere();
    };
    // The bus's own thread queues replies and errors to this one as these
    // types, looked up by name; registered only lazily, that lookup races
    // with the registration and prints warnings on the user's terminal.
    qRegisterMetaType<QDBusMessage>();
    qRegisterMetaType<QDBusError>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
        if (capture && captureHere) return captureInstead(why);
        printLine(stderr, QStringLiteral("Tarnwick cannot be reached: %1.").arg(why));
        return 1;
    }

    const char* method = capture ? "Capture" : command.command == Command::Settings ? "ShowSettings" : "Quit";
    QDBusMessage call = QDBusMessage::createMethodCall(busServiceName(display), QLatin1String(kBusPath),
                                                       QLatin1String(kBusInterface), QLatin1String(method));
    if (capture) call << kindWord(command.kind) << formatWord(command.format) << command.quality.value_or(0);
    const QDBusMessage reply = bus.call(call);

    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Nothing owns the display's name on this bus: no program runs for
        // it, or it runs on another bus.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            if (capture && captureHere) return captureInstead(QStringLiteral("it is not on this session bus"));
            printLine(stderr, QStringLiteral("Tarnwick is not running."));
        } else {
            printLine(stderr, reply.errorMessage());
        }
        return 1;
    }
    if (capture) printLine(stdout, reply.arguments().value(0).toString());
    return 0;
}
