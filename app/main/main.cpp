#include <QCoreApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/BusService.h"
#include "app/ClientCommand.h"
#include "app/ErrorBox.h"
#include "app/GuardedApplication.h"
#include "app/RegionOneShot.h"
#include "app/Shell.h"
#include "app/UploaderCommands.h"
#include "cli/BusClient.h"
#include "cli/HistoryCommand.h"
#include "cli/InstanceLock.h"
#include "cli/OneShot.h"
#include "cli/X11OneShot.h"
#include "platform/InstanceLockPath.h"
#include "platform/SessionDisplay.h"
#include "platform/wayland/WaylandDisplaySystem.h"
#include "settings/SettingsFile.h"

// A one-shot capture made here as the launcher would, with a
// QCoreApplication in place (the Screenshot portal needs its D-Bus).
static int captureHere(const CommandLine& line)
{
    if (chooseDisplaySystem().kind == SessionKind::Wayland)
        return reportOneShot([&] {
            const auto screen = openWaylandScreen(false);
            return oneShotCapture(line, configIniPath(), *screen, {});  // no pointer on Wayland
        });
    return reportOneShot([&] { return x11OneShotCapture(line, configIniPath()); });
}

// A one-shot capture the launcher handed over because it goes through the
// Screenshot portal, which needs D-Bus.
static int handedOverCapture(int argc, char** argv)
{
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok || parsed.line.command != Command::Capture) {
        std::fputs(refusalText(parsed.error).c_str(), stderr);
        return 2;
    }
    if (parsed.line.kind == CaptureKind::Region) return regionOneShot(argc, argv, parsed.line);
    QCoreApplication app(argc, argv);
    return captureHere(parsed.line);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariable(kOneShotHandOver) == QLatin1String("1")) {
        qunsetenv(kOneShotHandOver);
        return handedOverCapture(argc, argv);
    }
    // A command for the running program needs no widgets and no X connection.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = parseTrayArguments(args);
    if (!parsed.ok) {
        std::fputs(refusalText(parsed.error).c_str(), stderr);
        return 2;
    }
    switch (parsed.line.command) {
        case Command::Tray:
            break;
        case Command::Version:
            std::printf("%s\n", versionText().c_str());
            return 0;
        case Command::Help:
            std::fputs(helpText().c_str(), stdout);
            return 0;
        case Command::Upload:
        case Command::UploaderAdd:
        case Command::UploaderCheck:
        case Command::UploaderList: {
            // No tray and no display: a QCoreApplication for the upload's worker.
            QCoreApplication app(argc, argv);
            QTextStream out(stdout), err(stderr);
            return runUploaderCommand(parsed.line, configIniPath(), out, err);
        }
        case Command::History:
        case Command::HistoryClear:
        case Command::HistoryDelete:
            return runHistoryCommand(parsed.line, configIniPath(), stdout, stderr);
        default: {
            // The launcher's own client: no Qt until a capture must be made
            // here, for a running program that this caller cannot reach.
            std::function<int()> fallback;
            if (heldByAnotherProcess(instanceLockPath()))
                fallback = [&] {
                    if (parsed.line.kind == CaptureKind::Region) return regionOneShot(argc, argv, parsed.line);
                    QCoreApplication app(argc, argv);
                    return captureHere(parsed.line);
                };
            return runClientCommand(parsed.line, fallback);
        }
    }

    const std::optional<SessionDisplay> session = settleQtPlatform();
    if (!session) return 1;
    const SessionDisplay& display = *session;
    GuardedApplication app(argc, argv);

    // Two copies would fight over the hotkeys and config.ini: one per user
    // and display, at the path the launcher looks at.
    const std::string lockPath = instanceLockPath(display, processEnv);
    makeInstanceLockFolder(lockPath);
    QLockFile lock(QString::fromStdString(lockPath));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        QMessageBox::information(nullptr, applicationTitle(), QStringLiteral("Tarnwick is already running."));
        return 1;
    }

    ApplicationShell shell(configIniPath());
    BusService bus(*shell.trayProgram);
    bus.registerOnBus(display);  // without it the program still runs
    shell.start();
    return app.exec();
}
