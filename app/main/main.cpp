#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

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
    shell.Start();
    return app.exec();
}
