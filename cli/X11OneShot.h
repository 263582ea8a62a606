#pragma once
// The one-shot capture on the X server of DISPLAY, as the launcher makes it
// and as the tray program's client makes it when the running program cannot
// be reached: a grab sized for bands, the pointer read for "rect".

#include <string>

#include "cli/CommandLine.h"

// OneShotCapture (cli/OneShot.h) on a screen it opens.
std::string x11OneShotCapture(const CommandLine& line, const std::string& iniPath);
