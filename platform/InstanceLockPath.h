#pragma once
// Where the tray program's single-instance lock lives, one file per user and
// display, computed in one place for the launcher (which has no Qt) and the
// tray program that holds it. No Qt.

#include <string>

#include "platform/SessionDisplay.h"

// <runtime folder>/tarnwick-<LockKey(display)>.lock. The runtime folder is
// XDG_RUNTIME_DIR when set, else <TMPDIR or /tmp>/runtime-<user name>: the
// folder Qt's own lock code has always used, so a tray program of an earlier
// version is still found.
std::string instanceLockPath(const SessionDisplay& display, const EnvLookup& env);
// For the session chooseDisplaySystem() names, from this process's environment.
std::string instanceLockPath();

// Creates the lock's folder, private to the user, when it is missing (the
// fallback under /tmp often is); Qt made it before the path was ours.
void makeInstanceLockFolder(const std::string& lockPath);
