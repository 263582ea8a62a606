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

std::string CaptureToFile(bool windowOnly, const Settings& settings, ScreenSource& screen, const CaptureClock& clock)
{
    // One reading of the clock for both time and date: two readings could
    // straddle midnight and name a capture a day off.
    const auto moment = clock ? clock() : std::chrono::system_clock::now();
    const std::string name = ExpandProgramFolder(settings.screenDir() + CaptureTimeText(moment), ProgramFolder());
    const bool bitmap = settings.bitmapMarked();
    if (settings.rectCapture()) {
        const TCaptureRect r = CaptureRect;
        return bitmap ? SaveRectBmp(r.left, r.top, r.width, r.height, name + ".bmp", settings, screen)
                      : SaveRectJpeg(r.left, r.top, r.width, r.height, name + ".jpg", settings, screen);
    }
    return bitmap ? SaveScreenBmp(windowOnly, name + ".bmp", settings, screen)
                  : SaveScreenJpeg(windowOnly, name + ".jpg", settings, screen);
}

std::string CaptureRequest(bool windowOnly, const Settings& settings, ScreenSource& screen, const CaptureClock& clock)
{
    ForceDirectories(ExpandProgramFolder(settings.screenDir(), ProgramFolder()));
    return CaptureToFile(windowOnly, settings, screen, clock);
}
