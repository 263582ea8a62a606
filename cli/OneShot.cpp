#include "cli/OneShot.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unistd.h>

#include "capture/BandedWriters.h"
#include "capture/OutputFile.h"
#include "common/PrintableText.h"
#include "region/Tracking.h"
#include "settings/SettingsFile.h"

namespace {

// The rectangle of one tracking tick, with the pointer as the server has it
// now (relative to the primary screen, as the tray program's tick reads it).
GrabPlan PlanTrackedRect(const Options& settings, ScreenSource& screen, const PointerReader& pointer)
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
    in.pointerX = Clamp32(int64_t(p.x) - primary.left);
    in.pointerY = Clamp32(int64_t(p.y) - primary.top);
    const TrackingOutcome out = TrackRect(in);
    if (!out.ok)
        throw std::runtime_error("'" + out.failedText + "' is not a valid integer value for " +
                                 RectFieldName(out.failedField));
    return PlanRect(out.rect.left, out.rect.top, out.rect.width, out.rect.height, settings, screen);
}

GrabPlan PlanFor(CaptureKind kind, const Options& settings, ScreenSource& screen, const PointerReader& pointer)
{
    screen.startCapture();
    switch (kind) {
        case CaptureKind::Window:
            return PlanScreen(true, settings, screen);
        case CaptureKind::Rect:
            return PlanTrackedRect(settings, screen, pointer);
        case CaptureKind::Screen:
            break;
    }
    return PlanScreen(false, settings, screen);
}

}  // namespace

std::string OneShotCapture(const CommandLine& line, const std::string& iniPath, ScreenSource& screen,
                           const PointerReader& pointer, const CaptureClock& clock)
{
    Options settings = loadOptions(iniPath);
    if (line.format != FormatChoice::Configured) settings.jpeg = line.format == FormatChoice::Jpeg;
    const int quality = line.quality.value_or(settings.jpegQuality);
    const bool toStdout = line.output && *line.output == "-";

    std::string path;
    if (line.output) {
        path = *line.output;
    } else {
        ForceScreenshotFolder(settings);
        path = CaptureFileName(settings, clock);
    }

    const GrabPlan plan = PlanFor(line.kind, settings, screen, pointer);

    // The file is created when its first bytes are ready, so a capture that
    // fails before that (a picture too large) leaves no file behind.
    std::optional<OutputFile> file;
    auto open = [&] {
        if (!file) file.emplace(toStdout ? OutputFile::Borrow(STDOUT_FILENO) : OutputFile(path));
    };
    const FileSink sink = [&](std::vector<iovec>& pieces) {
        open();
        file->write(pieces);
    };
    try {
        if (!settings.jpeg)
            WriteBandedBmp(plan, screen, sink);
        else
            WriteBandedJpeg(plan, quality, screen, sink);
        open();  // an empty picture is an empty file
        file->close();
    } catch (...) {
        if (file) file->discard();  // removes a partial file, never a device or stdout
        throw;
    }
    return toStdout ? std::string() : FullPath(path);
}

int ReportOneShot(const std::function<std::string()>& capture)
{
    try {
        const std::string written = capture();
        // Paths and error texts may hold any byte a file name can.
        if (!written.empty()) std::printf("%s\n", PrintableText(written).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", PrintableText(e.what()).c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
