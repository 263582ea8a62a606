#pragma once
// Pieces of a capture's file name.

#include <chrono>
#include <string>

#include "common/ProgramFolderToken.h"

// The local time and date of the moment as "hh.nn.ss.zzz - dd-mm-yyyy".
std::string captureTimeText(std::chrono::system_clock::time_point moment);
