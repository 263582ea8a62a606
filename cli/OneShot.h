#pragma once
// The command line's capture made in the calling process: no tray, no
// upload, no Qt. Options come from config.ini (read, never written; a
// missing or damaged file gives the defaults), named and placed by the
// hotkeys' rules; --bmp/--jpeg/--quality change this capture only.
// --delay waits before anything is read; --clipboard leaves the picture on
// the clipboard as PNG once the file is written (cli/PictureClipboard.h).
//   screen  the screen hotkey's capture with Rect Capture off
//   window  the active window's frame
//   rect    the rectangle a tracking tick would compute now
//   region  all of `screen`, which is the picked region's frozen picture
// The screen is grabbed and encoded in bands (capture/BandedWriters).

#include <functional>
#include <optional>
#include <string>

#include "capture/CaptureAction.h"
#include "cli/CommandLine.h"
#include "platform/ScreenSource.h"

// The pointer's position in desktop pixels (none when it cannot be read).
// An empty function: the display system gives none at all (Wayland), and
// "rect" takes the fixed rectangle whatever Follow Mouse says.
using PointerReader = std::function<std::optional<ScreenPoint>()>;

// Set by the launcher when it hands a one-shot capture to tarnwick-tray
// (the Screenshot portal needs D-Bus, which only the tray program links).
inline constexpr const char* kOneShotHandOver = "TARNWICK_ONE_SHOT";

// Writes the capture and returns the written file's full path (empty for
// "--output -", whose bytes go to standard output). A written file is
// recorded in the history beside iniPath; a history that cannot be written
// is told on standard error and changes nothing else. A clipboard that
// cannot take the picture raises, naming the file written. Raises
// std::runtime_error with the program's error text; a file it began is
// removed again.
std::string oneShotCapture(const CommandLine& line, const std::string& iniPath, ScreenSource& screen,
                           const PointerReader& pointer, const CaptureClock& clock = {});

// Runs a capture (OneShotCapture on a screen it opens) and reports as the
// command line does: the written path (if any) on standard output and 0, or
// the error on standard error and 1.
int reportOneShot(const std::function<std::string()>& capture);
