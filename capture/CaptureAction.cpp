#include "capture/CaptureAction.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "capture/CaptureName.h"
#include "capture/ScreenGrab.h"
#include "platform/ProgramFolder.h"

void ForceDirectories(const std::string& folder)
{
    if (folder.empty()) throw std::runtime_error("Unable to create directory");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

std::string CaptureFileName(const Settings& settings, const CaptureClock& clock)
{
    // One reading of the clock for both time and date: two readings could
    // straddle midnight and name a capture a day off.
    const auto moment = clock ? clock() : std::chrono::system_clock::now();
    return ExpandProgramFolder(settings.screenDir() + CaptureTimeText(moment), ProgramFolder()) +
           (settings.bitmapMarked() ? ".bmp" : ".jpg");
}

std::string CaptureToFile(bool windowOnly, const Settings& settings, ScreenSource& screen, const CaptureClock& clock)
{
    const std::string name = CaptureFileName(settings, clock);
    const bool bitmap = settings.bitmapMarked();
    if (settings.rectCapture()) {
        const TCaptureRect r = CaptureRect;
        return bitmap ? SaveRectBmp(r.left, r.top, r.width, r.height, name, settings, screen)
                      : SaveRectJpeg(r.left, r.top, r.width, r.height, name, settings, screen);
    }
    return bitmap ? SaveScreenBmp(windowOnly, name, settings, screen)
                  : SaveScreenJpeg(windowOnly, name, settings, screen);
}

void ForceScreenshotFolder(const Settings& settings)
{
    ForceDirectories(ExpandProgramFolder(settings.screenDir(), ProgramFolder()));
}

std::string CaptureRequest(bool windowOnly, const Settings& settings, ScreenSource& screen, const CaptureClock& clock)
{
    ForceScreenshotFolder(settings);
    return CaptureToFile(windowOnly, settings, screen, clock);
}
