/*
 * Turns a capture request into a saved picture file. The settings and an optional tracked
 * rectangle become a CaptureShot, and captureToFile names the file by the clock and hands the shot
 * to the save routine for its area and format. captureRequest is the full path, making the
 * screenshot folder first; captureToFile by itself expects the folder to exist.
 */
#include "capture/CaptureAction.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "capture/CaptureName.h"
#include "capture/MonitorScreen.h"
#include "capture/ScreenGrab.h"
#include "platform/ProgramFolder.h"

namespace {

// The file name without its extension. One reading of the clock for both
// time and date: two readings could straddle midnight and name a capture a
// day off.
std::string baseName(const Options& settings, const CaptureClock& clock)
{
    const auto moment = clock ? clock() : std::chrono::system_clock::now();
    // No separator is put between the folder setting and the time text, so whatever follows the
    // last slash in screenDir becomes the start of the file name.
    return expandProgramFolder(settings.screenDir + captureTimeText(moment), programFolder());
}

}  // namespace

// Only an empty name throws. An error from the system is dropped, so returning does not prove that
// the folder exists.
void forceDirectories(const std::string& folder)
{
    if (folder.empty()) throw std::runtime_error("Unable to create directory");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

void forceScreenshotFolder(const Options& settings)
{
    forceDirectories(expandProgramFolder(settings.screenDir, programFolder()));
}

// Reads the clock itself, so its name can differ from that of a captureToFile call made a moment
// later.
std::string captureFileName(const Options& settings, const CaptureClock& clock)
{
    return baseName(settings, clock) + (!settings.jpeg ? ".bmp" : ".jpg");
}

// A tracked rectangle wins over windowOnly. Format, quality and monitor are copied, so later
// changes to the settings leave the shot as it was.
CaptureShot shotFromMarks(bool windowOnly, const Options& settings, const std::optional<ScreenRect>& tracked)
{
    CaptureShot shot;
    if (tracked) {
        shot.area = CaptureShot::Area::Rect;
        shot.rect = *tracked;
    } else {
        shot.area = windowOnly ? CaptureShot::Area::Window : CaptureShot::Area::Screen;
    }
    shot.bitmap = !settings.jpeg;
    shot.quality = settings.jpegQuality;
    shot.monitor = settings.screenMonitor;
    return shot;
}

std::string captureToFile(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                          const CaptureClock& clock, Image* keep)
{
    // The extension added below follows shot.bitmap, not settings.jpeg, so a shot may differ from
    // the settings in format.
    const std::string name = baseName(settings, clock);
    // A rectangle is grabbed from the screen as passed in; shot.monitor plays no part.
    if (shot.area == CaptureShot::Area::Rect) {
        const ScreenRect& r = shot.rect;
        return shot.bitmap ? saveRectBmp(r.left, r.top, r.width, r.height, name + ".bmp", settings, screen, keep)
                           : saveRectJpeg(r.left, r.top, r.width, r.height, name + ".jpg", settings, screen,
                                          shot.quality, keep);
    }
    const bool windowOnly = shot.area == CaptureShot::Area::Window;
    // The monitor choice applies to whole-screen shots alone; a window is taken from the unwrapped
    // screen. The wrapper is local, so it must not be used after the save returns.
    MonitorScreen chosen(screen, shot.monitor);
    ScreenSource& source = windowOnly ? screen : chosen;
    return shot.bitmap ? saveScreenBmp(windowOnly, name + ".bmp", settings, source, keep)
                       : saveScreenJpeg(windowOnly, name + ".jpg", settings, source, shot.quality, keep);
}

std::string captureRequest(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                           const CaptureClock& clock, Image* keep)
{
    forceScreenshotFolder(settings);
    return captureToFile(shot, settings, screen, clock, keep);
}

std::string captureRequest(bool windowOnly, const Options& settings, ScreenSource& screen, const CaptureClock& clock)
{
    // With no rectangle passed, the shot is either the window or the screen.
    return captureRequest(shotFromMarks(windowOnly, settings, std::nullopt), settings, screen, clock);
}
