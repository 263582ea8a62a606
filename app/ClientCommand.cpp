/*
 * Decides whether the program was started as the tray or for a command, and checks capture
 * requests before anything is captured. Each check stops at the first problem and returns its
 * text, so an empty string means valid. The values for kind, format and quality are checked apart
 * from the option map, whose entries are also stored as they pass.
 */
#include "app/ClientCommand.h"

namespace {

constexpr int kMinQuality = 10, kMaxQuality = 100;  // the tray menu's range

}  // namespace

ParsedCommandLine parseTrayArguments(const QStringList& args)
{
    static const QStringList commandWords = {"capture",  "settings",  "quit",  "upload",
                                             "uploader", "--version", "--help"};
    // Only the first argument decides: "-platform xcb" starts the tray, while "capture" anywhere
    // later is not looked at.
    if (args.isEmpty() || !commandWords.contains(args[0])) return {true, {}, {}};
    std::vector<std::string> words;
    for (const QString& a : args) words.push_back(a.toStdString());
    ParsedCommandLine parsed = parseCommandLine(words);
    if (parsed.ok && parsed.line.output) return {false, {}, "--output is written by the tarnwick command itself"};
    return parsed;
}

QString captureArgsError(const QString& kind, const QString& format, int quality)
{
    if (kind != QLatin1String("screen") && kind != QLatin1String("window") && kind != QLatin1String("rect") &&
        kind != QLatin1String("region"))
        return QStringLiteral("The capture kind is screen, window, rect or region, not '%1'").arg(kind);
    if (!format.isEmpty() && format != QLatin1String("bmp") && format != QLatin1String("jpeg"))
        return QStringLiteral("The format is bmp or jpeg, not '%1'").arg(format);
    // 0 passes as the marked quality; otherwise 9 and 101 are refused, 10 and 100 accepted.
    if (quality != 0 && (quality < kMinQuality || quality > kMaxQuality))
        return QStringLiteral("The quality is a number from %1 to %2, not %3")
            .arg(kMinQuality)
            .arg(kMaxQuality)
            .arg(quality);
    return {};
}

QString captureExtrasError(const QVariantMap& options, CaptureExtras& extras)
{
    // Entries before a wrong one are already stored in `extras` when the error is returned, so
    // `extras` is to be used only after an empty result.
    for (auto it = options.begin(); it != options.end(); ++it) {
        const QVariant& value = it.value();
        if (it.key() == QLatin1String("delay")) {
            // The type is checked as well as the value, since QVariant would convert the string
            // "5" to a number too.
            const bool whole = value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int;
            // Read as 64 bits, so that an unsigned 4294967295 is refused as too large and does not
            // wrap to -1. After the range check it fits an int.
            const qlonglong seconds = value.toLongLong();
            if (!whole || seconds < 0 || seconds > kMaxDelaySeconds)
                return QStringLiteral("The delay is a number of seconds from 0 to %1").arg(kMaxDelaySeconds);
            extras.delaySeconds = int(seconds);
        } else if (it.key() == QLatin1String("clipboard")) {
            if (value.typeId() != QMetaType::Bool) return QStringLiteral("The clipboard option is true or false");
            extras.clipboard = value.toBool();
        } else if (it.key() == QLatin1String("monitor")) {
            if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
                return QStringLiteral("The monitor option is a monitor's name, primary, pointer or all");
            extras.monitor = value.toString().toStdString();
        } else {
            return QStringLiteral("Unknown capture option '%1'").arg(it.key());
        }
    }
    return {};
}
