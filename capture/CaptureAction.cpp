#include "capture/CaptureAction.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "capture/CaptureName.h"
#include "capture/ScreenGrab.h"
#include "platform/ProgramFolder.h"

namespace {

// The file name without its extension. One reading of the clock for both
// time and date: two readings could straddle midnight and name a capture a
// day off.
std::string BaseName(const Options& settings, const CaptureClock& clock)
{
    const auto moment = clock ? clock() : std::chrono::system_clock::now();
    return ExpandProgramFolder(settings.screenDir + CaptureTimeText(moment), ProgramFolder());
}

}  // namespace

void ForceDirectories(const std::string& folder)
{
    if (folder.empty()) throw std::runtime_error("Unable to create directory");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

void ForceScreenshotFolder(const Options& settings)
{
    ForceDirectories(ExpandProgramFolder(settings.screenDir, ProgramFolder()));
}

std::string CaptureFileName(const Options& settings, const CaptureClock& clock)
{
    return BaseName(settings, clock) + (!settings.jpeg ? ".bmp" : ".jpg");
}

CaptureShot ShotFromMarks(bool windowOnly, const Options& settings, const std::optional<ScreenRect>& tracked)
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
    return shot;
}

std::string CaptureToFile(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                          const CaptureClock& clock)
{
    const std::string name = BaseName(settings, clock);
    if (shot.area == CaptureShot::Area::Rect) {
        const ScreenRect& r = shot.rect;
        return shot.bitmap
                   ? SaveRectBmp(r.left, r.top, r.width, r.height, name + ".bmp", settings, screen)
                   : SaveRectJpeg(r.left, r.top, r.width, r.height, name + ".jpg", settings, screen, shot.quality);
    }
    const bool windowOnly = shot.area == CaptureShot::Area::Window;
    return shot.bitmap ? SaveScreenBmp(windowOnly, name + ".bmp", settings, screen)
                       : SaveScreenJpeg(windowOnly, name + ".jpg", settings, screen, shot.quality);
}

std::string CaptureRequest(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                           const CaptureClock& clock)
{
    ForceScreenshotFolder(settings);
    return CaptureToFile(shot, settings, screen, clock);
}

std::string CaptureRequest(bool windowOnly, const Options& settings, ScreenSource& screen, const CaptureClock& clock)
{
    return CaptureRequest(ShotFromMarks(windowOnly, settings, std::nullopt), settings, screen, clock);
}
