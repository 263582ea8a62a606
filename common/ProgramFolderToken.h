#pragma once
// The "%program%" token of the screenshot folder text, expanded the same way
// by the capture and by the settings window's folder button.

#include <string>

// Replaces every "%program%", in any letter case, by the program folder.
std::string expandProgramFolder(const std::string& text, const std::string& programFolder);
