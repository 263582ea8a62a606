#include "app/ClientCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

namespace {

constexpr int kMinQuality = 10, kMaxQuality = 100;  // the tray menu's range

ClientCommand Bad()
{
    ClientCommand c;
    c.verb = ClientCommand::Verb::Bad;
    return c;
}

void PrintLine(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

ClientCommand ParseClientCommand(const QStringList& args)
{
    ClientCommand c;
    if (args.isEmpty()) return c;
    const QString& word = args[0];
    if (word == QLatin1String("settings") || word == QLatin1String("quit")) {
        if (args.size() != 1) return Bad();
        c.verb = word == QLatin1String("quit") ? ClientCommand::Verb::Quit : ClientCommand::Verb::Settings;
        return c;
    }
    if (word != QLatin1String("capture")) return c;

    c.verb = ClientCommand::Verb::Capture;
    if (args.size() < 2) return Bad();
    c.kind = args[1];
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--bmp") || a == QLatin1String("--jpeg")) {
            if (!c.format.isEmpty()) return Bad();
            c.format = a.mid(2);
        } else if (a == QLatin1String("--quality") && i + 1 < args.size() && !c.quality) {
            bool ok = false;
            const int q = args[++i].toInt(&ok);
            if (!ok || q == 0) return Bad();
            c.quality = q;
        } else {
            return Bad();
        }
    }
    if (!CaptureArgsError(c.kind, c.format, c.quality.value_or(0)).isEmpty()) return Bad();
    return c;
}

QString ClientUsage()
{
    return QStringLiteral(
        "usage: tarnwick capture screen|window|rect [--bmp | --jpeg] [--quality N] | settings | quit");
}

QString BusServiceName(const QString& display)
{
    QString suffix = display.startsWith(QLatin1Char(':')) ? display.mid(1) : display;
    for (QChar& ch : suffix)
        if (!(ch.isDigit() || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
              (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))))
            ch = QLatin1Char('_');
    return QStringLiteral("org.tarnwick.Tarnwick.x11_") + suffix;
}

QString CaptureArgsError(const QString& kind, const QString& format, int quality)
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

int RunClientCommand(const ClientCommand& command)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        PrintLine(stderr, QStringLiteral("Tarnwick cannot be reached: DISPLAY is not set."));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        PrintLine(stderr,
                  QStringLiteral("Tarnwick cannot be reached: no session bus (%1).").arg(bus.lastError().message()));
        return 1;
    }

    const char* method = command.verb == ClientCommand::Verb::Capture    ? "Capture"
                         : command.verb == ClientCommand::Verb::Settings ? "ShowSettings"
                                                                         : "Quit";
    QDBusMessage call = QDBusMessage::createMethodCall(BusServiceName(display), QLatin1String(kBusPath),
                                                       QLatin1String(kBusInterface), QLatin1String(method));
    if (command.verb == ClientCommand::Verb::Capture)
        call << command.kind << command.format << command.quality.value_or(0);
    const QDBusMessage reply = bus.call(call);

    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Nothing owns the display's name: no program runs for it.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            PrintLine(stderr, QStringLiteral("Tarnwick is not running."));
        else
            PrintLine(stderr, reply.errorMessage());
        return 1;
    }
    if (command.verb == ClientCommand::Verb::Capture) PrintLine(stdout, reply.arguments().value(0).toString());
    return 0;
}
