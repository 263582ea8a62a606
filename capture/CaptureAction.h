#pragma once
// From a capture request to a written image file: the capture half of the
// two hotkey handlers. Upload and link delivery follow in the caller.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "capture/Image.h"
#include "platform/ScreenSource.h"
#include "settings/Options.h"

// Where the capture's time comes from; tests fix it.
using CaptureClock = std::function<std::chrono::system_clock::time_point()>;

// Creates the folder and every missing parent. An empty text raises
// "Unable to create directory"; a folder that cannot be created is not an
// error here (the file write reports it).
void forceDirectories(const std::string& folder);

// What one capture takes and how it is written. A hotkey reads it off the
// marks (ShotFromMarks); a command may change it for its capture alone.
struct CaptureShot {
    enum class Area { Screen, Window, Rect } area = Area::Screen;
    ScreenRect rect;      // for Area::Rect, screen coordinates
    std::string monitor;  // for Area::Screen: the monitor (platform/MonitorChoice.h)
    bool bitmap = false;
    int quality = 80;  // JPEG quality in percent
};

// The shot a hotkey takes now: the tracked rectangle while Rect Capture is on
// (`tracked`), else the request's area; the file type and JPEG quality of the
// options.
CaptureShot shotFromMarks(bool windowOnly, const Options& settings, const std::optional<ScreenRect>& tracked);

// The screenshot folder (its text expanded) and every missing parent, as
// ForceDirectories makes them.
void forceScreenshotFolder(const Options& settings);

// The capture's file: the folder text, the time and date of the request
// and the file type's extension, "%program%" expanded (CaptureToFile
// names its file the same way, with the shot's format).
std::string captureFileName(const Options& settings, const CaptureClock& clock = {});

// Names the file from the folder text, the time and date of the request and
// the format's extension, and runs the grab routine the shot asks for.
// Returns the written file's path. The pixels come from `screen`; with keep,
// the written pixels are also copied into it.
std::string captureToFile(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                          const CaptureClock& clock = {}, Image* keep = nullptr);

// The screen (windowOnly false) or window request, or a given shot, up to the
// written file: expands and creates the screenshot folder, then CaptureToFile.
std::string captureRequest(bool windowOnly, const Options& settings, ScreenSource& screen,
                           const CaptureClock& clock = {});
std::string captureRequest(const CaptureShot& shot, const Options& settings, ScreenSource& screen,
                           const CaptureClock& clock = {}, Image* keep = nullptr);
