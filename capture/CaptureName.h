#pragma once
// Pieces of a capture's file name.

#include <chrono>
#include <string>

// Replaces every "%program%", in any letter case, by the program folder.
std::string ExpandProgramFolder(const std::string& text, const std::string& programFolder);

// The local time and date of the moment as "hh.nn.ss.zzz - dd-mm-yyyy".
std::string CaptureTimeText(std::chrono::system_clock::time_point moment);
