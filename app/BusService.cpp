/*
 * Answers D-Bus calls by checking their values, running the matching TrayProgram command and
 * turning an exception into an error reply. Captures without further options take the same path as
 * those with them. A capture without delay is answered by the slot's return value; a delayed one,
 * or a region picked by the user, is answered later from a saved copy of the call message. Once a
 * reply is marked as delayed, each way out has to send one, or the caller waits until its timeout.
 */
#include "app/BusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/ClientCommand.h"
#include "app/ErrorBox.h"
#include "app/TrayProgram.h"
#include "common/PrintableText.h"

static const QString kFailed = QStringLiteral("org.tarnwick.Tarnwick1.Error.Failed");

BusService::BusService(TrayProgram& program, QObject* parent) : QObject(parent), program_(program) {}

bool BusService::registerOnBus(const SessionDisplay& display)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString serviceName = QString::fromStdString(busServiceName(display));
    QString problem;
    // The object is exported before the name is taken, so a client that finds the name also finds
    // the object behind it.
    if (!bus.isConnected())
        problem = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
    else if (!bus.registerObject(QLatin1String(kBusPath), this, QDBusConnection::ExportScriptableSlots))
        problem = QStringLiteral("the object %1 is taken").arg(QLatin1String(kBusPath));
    else if (!bus.registerService(serviceName))
        problem = QStringLiteral("the name %1 is taken (%2)").arg(serviceName, bus.lastError().message());
    if (problem.isEmpty()) return true;
    std::fprintf(stderr, "Tarnwick: commands cannot reach this program: %s\n",
                 printableText(problem.toStdString()).c_str());
    return false;
}

void BusService::fail(const QString& errorName, const QString& text)
{
    // Works only while a bus call is being handled. Qt then ignores the slot's return value, so
    // callers may return an empty string after it.
    sendErrorReply(errorName, errorBoxText(text));
}

QString BusService::Capture(const QString& kind, const QString& format, int quality)
{
    return CaptureWith(kind, format, quality, {});
}

QString BusService::CaptureWith(const QString& kind, const QString& format, int quality, const QVariantMap& options)
{
    CaptureExtras extras;
    // The first problem found is the one reported; later checks run only while `wrong` is empty.
    QString wrong = captureArgsError(kind, format, quality);
    if (wrong.isEmpty()) wrong = captureExtrasError(options, extras);
    if (wrong.isEmpty() && extras.monitor && kind != QLatin1String("screen"))
        wrong = QStringLiteral("a monitor is for screen captures only");
    if (!wrong.isEmpty()) {
        fail(QDBusError::errorString(QDBusError::InvalidArgs), wrong);
        return {};
    }
    if (kind == QLatin1String("region")) return captureRegion(format, quality, extras);
    QString path;
    if (extras.delaySeconds == 0) {
        if (auto error = capture(kind, format, quality, extras, path)) fail(kFailed, *error);
        return path;
    }
    // The event loop runs on while the caller waits for the reply.
    setDelayedReply(true);
    // The message and connection belong to the running call and are gone once this slot returns,
    // so the timer's function keeps copies.
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    // With `this` as context the timer's function is dropped if this object is destroyed first.
    // The longest delay, 60 seconds, gives 60000 ms.
    QTimer::singleShot(extras.delaySeconds * 1000, this, [=, this]() mutable {
        QString written;
        const auto error = capture(kind, format, quality, extras, written);
        bus.send(error ? call.createErrorReply(kFailed, errorBoxText(*error)) : call.createReply(written));
    });
    return {};
}

std::optional<QString> BusService::capture(const QString& kind, const QString& format, int quality,
                                           const CaptureExtras& extras, QString& path)
{
    // Any other kind falls through to Screen, so the kind must have been checked, and "region"
    // branched off, before this call.
    const CaptureShot::Area area = kind == QLatin1String("window") ? CaptureShot::Area::Window
                                   : kind == QLatin1String("rect") ? CaptureShot::Area::Rect
                                                                   : CaptureShot::Area::Screen;
    // Unset means the marked format: "" leaves it unset, "bmp" gives true and "jpeg" false.
    // Quality 0 is likewise left unset.
    std::optional<bool> bitmap;
    if (!format.isEmpty()) bitmap = format == QLatin1String("bmp");
    std::optional<int> q;
    if (quality != 0) q = quality;

    // `path` is assigned only when the command returns; after an exception it keeps its old value.
    return failureOf([&] { path = program_.commandCapture(area, bitmap, q, extras.clipboard, extras.monitor); });
}

QString BusService::captureRegion(const QString& format, int quality, const CaptureExtras& extras)
{
    std::optional<bool> bitmap;
    if (!format.isEmpty()) bitmap = format == QLatin1String("bmp");
    std::optional<int> q;
    if (quality != 0) q = quality;
    // The answer waits for the user: it is sent when the picker closes.
    setDelayedReply(true);
    const QDBusMessage call = message();
    const auto answer = [call](const QDBusMessage& reply) { QDBusConnection::sessionBus().send(reply); };
    // No path means that the user cancelled, which has its own error name so that a client can
    // tell it from a failure.
    auto done = [call, answer](std::optional<QString> path) {
        answer(path ? call.createReply(*path)
                    : call.createErrorReply(QLatin1String(kBusCancelledError), QLatin1String(kCancelledText)));
    };
    auto failed = [call, answer](const QString& error) { answer(call.createErrorReply(kFailed, errorBoxText(error))); };
    // Holds copies of all it needs, as `extras` is gone when a delayed pick runs. An exception or
    // a refused start is answered here; after a successful start the answer is left to `done` or
    // `failed`.
    auto pick = [this, bitmap, q, copyImage = extras.clipboard, done, failed] {
        bool started = false;
        if (auto error = failureOf([&] { started = program_.commandRegion(bitmap, q, copyImage, done, failed); }))
            failed(*error);
        else if (!started)
            failed(QStringLiteral("A region is being picked already"));
    };
    // A delay comes before the desktop is frozen, so that menus opened
    // meanwhile are in the picture.
    if (extras.delaySeconds == 0)
        pick();
    else
        QTimer::singleShot(extras.delaySeconds * 1000, this, pick);
    return {};
}

void BusService::ShowSettings()
{
    if (auto error = failureOf([&] { program_.showSettings(); })) fail(kFailed, *error);
}

void BusService::Quit()
{
    if (auto error = failureOf([&] { program_.commandQuit(); })) fail(kFailed, *error);
}
