#include "cli/InstanceLock.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <signal.h>
#include <unistd.h>

std::optional<pid_t> liveLockHolder(const std::string& lockPath)
{
    std::ifstream file(lockPath);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    pid_t pid = 0;
    const char* end = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(line.data(), end, pid);
    if (ec != std::errc() || ptr != end || pid <= 0) return std::nullopt;
    // Signal 0 only asks whether the process exists; EPERM means it does
    // (another user's), which still counts as alive.
    if (::kill(pid, 0) != 0 && errno != EPERM) return std::nullopt;
    return pid;
}

bool heldByAnotherProcess(const std::string& lockPath)
{
    const auto holder = liveLockHolder(lockPath);
    return holder && *holder != ::getpid();
}
