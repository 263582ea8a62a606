#include "platform/wayland/WaylandClipboard.h"

#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

// Runs a tool to its end; its output, or none when it fails or hangs.
std::optional<QByteArray> run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                              bool keepOutput)
{
    QProcess process;
    // wl-copy leaves a child behind to serve the text: it must not hold
    // our pipes open.
    if (!keepOutput) process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(timeoutMs)) {
        // The caller shows the text to copy by hand; the user learns why.
        if (process.error() == QProcess::FailedToStart)
            std::fprintf(stderr, "Tarnwick: %s cannot be run (is wl-clipboard installed?); the link is shown instead\n",
                         qPrintable(program));
        return std::nullopt;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return keepOutput ? process.readAllStandardOutput() : QByteArray();
}

}  // namespace

bool copyThroughWlClipboard(const QString& text, int timeoutMs)
{
    const QByteArray bytes = text.toUtf8();
    const QStringList copyArgs = bytes.isEmpty() ? QStringList{QStringLiteral("--clear")} : QStringList{};
    if (!run(QStringLiteral("wl-copy"), copyArgs, bytes, timeoutMs, false)) return false;
    const auto back = run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, {}, timeoutMs, true);
    // A cleared clipboard has nothing to paste: wl-paste then fails.
    if (bytes.isEmpty()) return !back || back->isEmpty();
    return back && *back == bytes;
}
