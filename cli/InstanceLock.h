#pragma once
// Whether a tray program already runs for this user and display, read from
// its single-instance lock file without Qt. The tray program holds the file
// through QLockFile, which writes the holder's process id on its first line
// (then the application and host names); instanceLockPath()
// names the file.

#include <optional>
#include <string>
#include <sys/types.h>

// The process id on the file's first line when that process is alive; none
// for a missing or unreadable file, a first line that is not a process id,
// or a process that is gone (a lock left behind by a crash).
std::optional<pid_t> liveLockHolder(const std::string& lockPath);

// A live holder that is not this process (the launcher execs the tray
// program in its own process, so its own id can be the holder).
bool heldByAnotherProcess(const std::string& lockPath);
