#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/BusService.h"
#include "app/ClientCommand.h"
#include "app/ErrorBox.h"
#include "app/Shell.h"
#include "app/TApplication.h"
#include "settings/SettingsFile.h"

// Two copies would fight over the hotkeys and config.ini: one per user and
// display.
static QString InstanceLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString display = qEnvironmentVariable("DISPLAY").replace('/', '_');
    return dir + QStringLiteral("/tarnwick-%1.lock").arg(display);
}

int main(int argc, char** argv)
{
    // A command for the running program needs no widgets and no X connection.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = ParseTrayArguments(args);
    if (!parsed.ok) {
        std::fputs(RefusalText(parsed.error).c_str(), stderr);
        return 2;
    }
    switch (parsed.line.command) {
        case Command::Tray:
            break;
        case Command::Version:
            std::printf("%s\n", VersionText().c_str());
            return 0;
        case Command::Help:
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        default: {
            QCoreApplication app(argc, argv);
            return RunClientCommand(parsed.line);
        }
    }

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Tarnwick needs an X11 display (DISPLAY is not set).\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");  // hotkeys and captures are X11 services
    TApplication app(argc, argv);

    QLockFile lock(InstanceLockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        QMessageBox::information(nullptr, ApplicationTitle(), QStringLiteral("Tarnwick is already running."));
        return 1;
    }

    ApplicationShell shell(ConfigIniPath());
    BusService bus(*shell.Form1);
    bus.Register(qEnvironmentVariable("DISPLAY"));  // without it the program still runs
    shell.Start();
    return app.exec();
}
