#pragma once
// The command line's capture made in the calling process: no tray, no
// upload, no Qt. Options come from config.ini (read, never written; a
// missing or damaged file gives the defaults), named and placed by the
// hotkeys' rules; --bmp/--jpeg/--quality change this capture only.
//   screen  the screen hotkey's capture with Rect Capture off
//   window  the active window's frame
//   rect    the rectangle a tracking tick would compute now
// The screen is grabbed and encoded in bands (capture/BandedWriters).

#include <string>

#include "capture/CaptureAction.h"
#include "cli/CommandLine.h"
#include "platform/x11/X11Screen.h"

// Writes the capture and returns the written file's full path (empty for
// "--output -", whose bytes go to standard output). Raises
// std::runtime_error with the program's error text; a file it began is
// removed again.
std::string OneShotCapture(const CommandLine& line, const std::string& iniPath, X11Screen& screen,
                           const CaptureClock& clock = {});
