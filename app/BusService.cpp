#include "app/BusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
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
    sendErrorReply(errorName, errorBoxText(text));
}

QString BusService::Capture(const QString& kind, const QString& format, int quality)
{
    return CaptureMonitor(kind, format, quality, QString());
}

QString BusService::CaptureMonitor(const QString& kind, const QString& format, int quality, const QString& monitor)
{
    QString wrong = captureArgsError(kind, format, quality);
    if (wrong.isEmpty() && !monitor.isEmpty() && kind != QLatin1String("screen"))
        wrong = QStringLiteral("a monitor is for screen captures only");
    if (!wrong.isEmpty()) {
        fail(QDBusError::errorString(QDBusError::InvalidArgs), wrong);
        return {};
    }
    const CaptureShot::Area area = kind == QLatin1String("window") ? CaptureShot::Area::Window
                                   : kind == QLatin1String("rect") ? CaptureShot::Area::Rect
                                                                   : CaptureShot::Area::Screen;
    std::optional<bool> bitmap;
    if (!format.isEmpty()) bitmap = format == QLatin1String("bmp");
    std::optional<int> q;
    if (quality != 0) q = quality;

    QString path;
    std::optional<std::string> on;
    if (!monitor.isEmpty()) on = monitor.toStdString();
    if (auto error = failureOf([&] { path = program_.commandCapture(area, bitmap, q, on); })) fail(kFailed, *error);
    return path;
}

void BusService::ShowSettings()
{
    if (auto error = failureOf([&] { program_.showSettings(); })) fail(kFailed, *error);
}

void BusService::Quit()
{
    if (auto error = failureOf([&] { program_.commandQuit(); })) fail(kFailed, *error);
}
