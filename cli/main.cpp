// tarnwick: the command line. It links no Qt: a one-shot capture must not
// pay for loading it. Everything that needs the tray program (starting it,
// or a command for the running one) is handed to tarnwick-tray beside this
// executable, in this same process.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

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
        case Command::Tray:
        case Command::Settings:
        case Command::Quit:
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
    if (!line.output && heldByAnotherProcess(instanceLockPath())) return execTray(argc, argv);
    if (chooseDisplaySystem().kind == SessionKind::Wayland) {
        // The portal speaks D-Bus, which the tray program has: it makes the
        // capture then, in this process, without a tray.
        if (!capturesThroughGrim(line.kind == CaptureKind::Window)) {
            ::setenv(kOneShotHandOver, "1", 1);
            return execTray(argc, argv);
        }
        return reportOneShot([&line] {
            const auto screen = openGrimScreen();
            if (!screen) throw std::runtime_error("The screen cannot be read: the compositor offers no screencopy");
            return oneShotCapture(line, configIniPath(), *screen, {});  // no pointer on Wayland
        });
    }
    return reportOneShot([&line] { return x11OneShotCapture(line, configIniPath()); });
}
