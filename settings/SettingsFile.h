#pragma once
// Moving the options between config.ini and their value.

#include <string>

#include "settings/Options.h"

// The running copy's config.ini: beside the executable, or in the user's
// configuration folder for an installed copy (settings/Locations.h).
std::string configIniPath();

// Reads the file (a missing or unreadable one gives every default). A bad
// value takes its key's default; a server or hotkey index outside its list
// reads -1, and server 2 without an uploader name reads -1.
Options loadOptions(const std::string& iniPath);

// Writes the options to the file, keeping every line it does not own; a
// missing folder for it is made first.
// Throws std::runtime_error "Unable to write to <path>" (the file is left as
// it was) or, for a rectangle text that is not an integer, the conversion
// error after the keys before that one have been written.
void saveOptions(const Options& options, const std::string& iniPath);
