#pragma once
#include <string>

// Full path of the running executable, as the kernel reports it.
std::string executablePath();
// The executable's folder without a trailing '/'.
std::string programFolder();
