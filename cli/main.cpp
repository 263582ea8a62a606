// tarnwick: the command line. It links no Qt: a one-shot capture, and a
// command for the running program (sent over the bus from here), must not
// pay for loading it. What needs Qt (starting the tray, uploads, a portal
// capture) is handed to tarnwick-tray beside this executable, in this same
// process.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/BusClient.h"
#include "cli/CommandLine.h"
#include "cli/HistoryCommand.h"
#include "cli/InstanceLock.h"
#include "cli/OneShot.h"
#include "cli/X11OneShot.h"
#include "common/PrintableText.h"
#include "platform/InstanceLockPath.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionDisplay.h"
#include "platform/wayland/WaylandCompositor.h"
#include "settings/SettingsFile.h"

namespace {

// Replaces this process with the tray program, passing the arguments on.
int execTray(int argc, char** argv)
{
    const std::string tray = programFolder() + "/tarnwick-tray";
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(tray.c_str());
    args.push_back(nullptr);
    ::execv(tray.c_str(), args.data());
    std::fprintf(stderr, "tarnwick: cannot start %s: %s\n", printableText(tray).c_str(), std::strerror(errno));
    return 1;
}

// Makes the capture in this process (a portal capture in tarnwick-tray, which
// has D-Bus for it).
int captureHere(int argc, char** argv, const CommandLine& line)
{
    // The region picker is made of windows: tarnwick-tray shows it.
    if (line.kind == CaptureKind::Region) {
        ::setenv(kOneShotHandOver, "1", 1);
        return execTray(argc, argv);
    }
    if (chooseDisplaySystem().kind == SessionKind::Wayland) {
        // The portal speaks D-Bus, which the tray program has: it makes the
        // capture then, in this process, without a tray.
        const ShotPath path = chooseShotPath(line.kind == CaptureKind::Window);
        if (path == ShotPath::Portal) {
            ::setenv(kOneShotHandOver, "1", 1);
            return execTray(argc, argv);
        }
        return reportOneShot([&line, path] {
            const auto screen = openCompositorScreen(path);
            return oneShotCapture(line, configIniPath(), *screen, {});  // no pointer on Wayland
        });
    }
    return reportOneShot([&line] { return x11OneShotCapture(line, configIniPath()); });
}

}  // namespace

int main(int argc, char** argv)
{
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fputs(refusalText(parsed.error).c_str(), stderr);
        return 2;
    }
    const CommandLine& line = parsed.line;
    switch (line.command) {
        case Command::Help:
            std::fputs(helpText().c_str(), stdout);
            return 0;
        case Command::Version:
            std::printf("%s\n", versionText().c_str());
            return 0;
        case Command::Settings:
        case Command::Quit:
            return runClientCommand(line);
        case Command::Tray:
        // Uploads and uploader files need Qt, which this program does without.
        case Command::Upload:
        case Command::UploaderAdd:
        case Command::UploaderCheck:
        case Command::UploaderList:
            return execTray(argc, argv);
        case Command::History:
        case Command::HistoryClear:
        case Command::HistoryDelete:
            return runHistoryCommand(line, configIniPath(), stdout, stderr);
        case Command::Capture:
            break;
    }
    // Without --output a running program takes the request (its options,
    // upload and link); with --output, or with none running, it is made here.
    auto here = [&] { return captureHere(argc, argv, line); };
    if (!line.output && heldByAnotherProcess(instanceLockPath())) return runClientCommand(line, here);
    return here();
}
