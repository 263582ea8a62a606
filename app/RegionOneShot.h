#pragma once
// `tarnwick capture region` with no program running: this process shows the
// region picker itself, then writes the picked region as the one-shot
// capture writes any other (options from config.ini, no upload).

#include "cli/CommandLine.h"

// Prints the written path and returns 0, prints the error and returns 1, or
// prints "cancelled" on standard error and returns kCancelledExit.
int regionOneShot(int argc, char** argv, const CommandLine& line);
