#pragma once
// Starting with the desktop session: a per-user XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/Tarnwick.desktop) that runs this executable,
// or for an installed copy the tarnwick command beside it.

#include <string>

// Where the entry lives for this user.
std::string autostartEntryPath();

// The Exec= value that starts exactly `program`, quoted and escaped by the
// Desktop Entry rules (string escapes on top of argument quoting).
std::string desktopExecValue(const std::string& program);

// Writes the entry (creating its folder) when enabled, deletes it otherwise;
// deleting never reports. A failed write throws std::runtime_error
// "Failed to set data for 'Tarnwick'".
void setAutostart(bool enabled);
void setAutostart(bool enabled, const std::string& entryPath, const std::string& program);
