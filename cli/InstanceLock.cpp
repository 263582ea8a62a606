#include "cli/InstanceLock.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SessionDisplay.h"

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder QStandardPaths::RuntimeLocation names: XDG_RUNTIME_DIR, else
// /run/user/<uid>, else <temp>/runtime-<user name>.
std::string RuntimeFolder()
{
    std::string dir = Env("XDG_RUNTIME_DIR");
    if (!dir.empty()) return dir;
    dir = "/run/user/" + std::to_string(::getuid());
    if (IsFolder(dir)) return dir;
    std::string temp = Env("TMPDIR");
    if (temp.empty()) temp = "/tmp";
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    const passwd* pw = ::getpwuid(::getuid());
    const std::string user = pw && pw->pw_name ? pw->pw_name : std::to_string(::getuid());
    return temp + "/runtime-" + user;
}

}  // namespace

std::string InstanceLockPath()
{
    return RuntimeFolder() + "/tarnwick-" + LockKey(ChooseSessionDisplay()) + ".lock";
}

std::optional<pid_t> LiveLockHolder(const std::string& lockPath)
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

bool HeldByAnotherProcess(const std::string& lockPath)
{
    const auto holder = LiveLockHolder(lockPath);
    return holder && *holder != ::getpid();
}
