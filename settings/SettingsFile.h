#pragma once
// Moving the option set between its holders and config.ini.

#include <functional>
#include <string>

#include "settings/Settings.h"

// Screen folder of a portable copy when config.ini names none; "%program%"
// is expanded at use. An installed copy uses the pictures folder instead.
inline constexpr const char* kDefaultScreenDir = "%program%/screenshots/";

// The running copy's config.ini: beside the executable, or in the user's
// configuration folder for an installed copy (settings/Locations.h).
std::string ConfigIniPath();

// Reads the file into the holders in the fixed load order (a missing or
// unreadable file gives every default). setAutostart is the start-up entry
// writer; when it (or the click action of startwindows) fails, reportError
// gets the message once and loading goes on with every later option.
void LoadSettings(Settings& s, const std::string& iniPath, const std::function<void(bool)>& setAutostart,
                  const std::function<void(const std::string&)>& reportError);

// Writes the holders to the file, keeping every line it does not own; a
// missing folder for it is made first.
// Throws std::runtime_error "Unable to write to <path>" (the file is left as
// it was) or, for a rectangle text that is not an integer, the conversion
// error after the keys before that one have been written.
void SaveSettings(const Settings& s, const std::string& iniPath);
