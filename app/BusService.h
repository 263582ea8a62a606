#pragma once
// The running program's object on the session bus (kBusPath, interface
// kBusInterface, name busServiceName(display), cli/BusClient.h): the commands of the command
// line as methods. Errors go back to the caller as D-Bus errors carrying the
// program's error text; no box is shown for them. Nothing here takes a path
// from the caller.

#include <QDBusContext>
#include <QObject>
#include <QString>

#include "platform/SessionDisplay.h"

class TrayProgram;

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
    // kind: "screen", "window" or "rect"; format: "bmp", "jpeg" or "" (the
    // marked one); quality: 10..100 or 0 (the marked one). Returns the
    // written file's full path.
    Q_SCRIPTABLE QString Capture(const QString& kind, const QString& format, int quality);
    // Capture, with the monitor a screen capture takes: "primary",
    // "pointer", "all", a monitor's name, or "" for config.ini's choice.
    Q_SCRIPTABLE QString CaptureMonitor(const QString& kind, const QString& format, int quality,
                                        const QString& monitor);
    // The tray menu's Settings item.
    Q_SCRIPTABLE void ShowSettings();
    // The tray menu's Exit: a failed save is returned and the program stays.
    Q_SCRIPTABLE void Quit();

private:
    void fail(const QString& errorName, const QString& text);

    TrayProgram& program_;
};
