#include "cli/OneShot.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "capture/BandedWriters.h"
#include "capture/MonitorScreen.h"
#include "capture/OutputFile.h"
#include "capture/PngEncoder.h"
#include "cli/PictureClipboard.h"
#include "common/PrintableText.h"
#include "history/HistoryRecording.h"
#include "history/HistoryStore.h"
#include "region/Tracking.h"
#include "settings/SettingsFile.h"

namespace {

// The rectangle of one tracking tick, with the pointer as the server has it
// now (relative to the primary screen, as the tray program's tick reads it).
GrabPlan planTrackedRect(const Options& settings, ScreenSource& screen, const PointerReader& pointer)
{
    TrackingInput in;
    in.width = settings.rectWidth;
    in.height = settings.rectHeight;
    in.followMouse = settings.followMouse && pointer;
    in.x = settings.rectX;
    in.y = settings.rectY;
    const ScreenRect primary = screen.primaryScreen();
    in.screenWidth = primary.width;
    in.screenHeight = primary.height;
    // A pointer that cannot be read counts as the screen's corner.
    const ScreenPoint p = (in.followMouse ? pointer() : std::nullopt).value_or(ScreenPoint{primary.left, primary.top});
    in.pointerX = clamp32(int64_t(p.x) - primary.left);
    in.pointerY = clamp32(int64_t(p.y) - primary.top);
    const TrackingOutcome out = trackRect(in);
    if (!out.ok)
        throw std::runtime_error("'" + out.failedText + "' is not a valid integer value for " +
                                 rectFieldName(out.failedField));
    return planRect(out.rect.left, out.rect.top, out.rect.width, out.rect.height, settings, screen);
}

const char* areaName(CaptureKind kind)
{
    switch (kind) {
        case CaptureKind::Window:
            return "window";
        case CaptureKind::Rect:
        case CaptureKind::Region:
            return "region";
        case CaptureKind::Screen:
            break;
    }
    return "screen";
}

// The capture is on disk whatever happens here: a history that cannot be
// written is told on standard error and the command still succeeds.
void noteInHistory(const CommandLine& line, const std::string& iniPath, const std::string& written, int keepDays)
{
    try {
        recordCapture(historyPathBeside(iniPath), {written, "command", areaName(line.kind), {}, keepDays});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick: %s\n", printableText(historyProblemText(e)).c_str());
    }
}

GrabPlan planFor(CaptureKind kind, const Options& settings, ScreenSource& screen, const PointerReader& pointer)
{
    screen.startCapture(settings.drawCursor);
    switch (kind) {
        case CaptureKind::Window:
            return planScreen(true, settings, screen);
        case CaptureKind::Rect:
            return planTrackedRect(settings, screen, pointer);
        case CaptureKind::Region:  // the screen given is the picked region's picture
        case CaptureKind::Screen:
            break;
    }
    return planScreen(false, settings, screen);
}

}  // namespace

std::string oneShotCapture(const CommandLine& line, const std::string& iniPath, ScreenSource& screen,
                           const PointerReader& pointer, const CaptureClock& clock)
{
    // Time to open the menu or tooltip that is to be in the picture.
    if (line.delaySeconds > 0) std::this_thread::sleep_for(std::chrono::seconds(line.delaySeconds));
    Options settings = loadOptions(iniPath);
    if (line.format != FormatChoice::Configured) settings.jpeg = line.format == FormatChoice::Jpeg;
    const int quality = line.quality.value_or(settings.jpegQuality);
    const bool toStdout = line.output && *line.output == "-";

    std::string path;
    if (line.output) {
        path = *line.output;
    } else {
        forceScreenshotFolder(settings);
        path = captureFileName(settings, clock);
    }

    MonitorScreen chosen(screen, line.monitor.value_or(settings.screenMonitor));
    ScreenSource& source = line.kind == CaptureKind::Screen ? chosen : screen;
    const GrabPlan plan = planFor(line.kind, settings, source, pointer);

    // The clipboard's copy is taken from the same bands as the file.
    Image picture;
    const BandTap tap = line.clipboard ? keepPicture(plan, picture) : BandTap();
    writeBandedFile(
        plan, !settings.jpeg, quality, source,
        [&] { return toStdout ? OutputFile::borrow(STDOUT_FILENO) : OutputFile(path); }, tap);
    const std::string written = toStdout ? std::string() : fullPath(path);
    if (!toStdout) noteInHistory(line, iniPath, written, settings.historyKeepDays);
    if (line.clipboard) {
        try {
            leavePictureOnClipboard(encodePng(picture));
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) +
                                     (toStdout ? std::string() : "; the capture is saved as " + written));
        }
    }
    return written;
}

int reportOneShot(const std::function<std::string()>& capture)
{
    try {
        const std::string written = capture();
        // Paths and error texts may hold any byte a file name can.
        if (!written.empty()) std::printf("%s\n", printableText(written).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", printableText(e.what()).c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
