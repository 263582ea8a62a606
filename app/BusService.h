#pragma once
// The running program's object on the session bus (kBusPath, interface
// kBusInterface, name busServiceName(display), cli/BusClient.h): the commands of the command
// line as methods. Errors go back to the caller as D-Bus errors carrying the
// program's error text; no box is shown for them. Nothing here takes a path
// from the caller.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/SessionDisplay.h"

class TrayProgram;
struct CaptureExtras;

class BusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarnwick.Tarnwick1")
public:
    explicit BusService(TrayProgram& program, QObject* parent = nullptr);

    // Exports the object and takes the display's name. A session without a
    // bus, or a name already taken, is no reason not to run: says why on
    // stderr and returns false.
    bool registerOnBus(const SessionDisplay& display);

public slots:
    // kind: "screen", "window", "rect" or "region" (answered when the user
    // has picked it; cancelled: the error kBusCancelledError); format: "bmp", "jpeg" or "" (the
    // marked one); quality: 10..100 or 0 (the marked one). Returns the
    // written file's full path.
    Q_SCRIPTABLE QString Capture(const QString& kind, const QString& format, int quality);
    // Capture with further options: "delay" (u or i, 0..60 seconds to wait
    // before the picture is taken; the reply comes after the capture),
    // "clipboard" (b, the picture onto the clipboard too) and "monitor" (s,
    // what a screen capture takes: "primary", "pointer", "all" or a
    // monitor's name). An unknown option is refused rather than left out.
    Q_SCRIPTABLE QString CaptureWith(const QString& kind, const QString& format, int quality,
                                     const QVariantMap& options);
    // The tray menu's Settings item.
    Q_SCRIPTABLE void ShowSettings();
    // The tray menu's Exit: a failed save is returned and the program stays.
    Q_SCRIPTABLE void Quit();

private:
    QString captureRegion(const QString& format, int quality, const CaptureExtras& extras);
    void fail(const QString& errorName, const QString& text);
    // The capture now; the error's text when it failed.
    std::optional<QString> capture(const QString& kind, const QString& format, int quality, const CaptureExtras& extras,
                                   QString& path);

    TrayProgram& program_;
};
