#include "cli/X11OneShot.h"

#include "cli/OneShot.h"
#include "platform/x11/X11Screen.h"

std::string x11OneShotCapture(const CommandLine& line, const std::string& iniPath)
{
    X11Screen screen;
    // A process that grabs once: a segment the size of a band, not the root.
    screen.sizeSegmentToGrabs();
    return oneShotCapture(line, iniPath, screen, [&screen] { return screen.pointerPosition(); });
}
