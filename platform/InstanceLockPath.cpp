#include "platform/InstanceLockPath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string value(const EnvLookup& env, const char* name)
{
    const char* v = env(name);
    return v ? v : "";
}

std::string runtimeFolder(const EnvLookup& env)
{
    std::string dir = value(env, "XDG_RUNTIME_DIR");
    if (!dir.empty()) return dir;
    std::string temp = value(env, "TMPDIR");
    if (temp.empty()) temp = "/tmp";
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    // Qt names the folder after the effective user.
    const passwd* pw = ::getpwuid(::geteuid());
    const std::string user = pw && pw->pw_name ? pw->pw_name : std::to_string(::geteuid());
    return temp + "/runtime-" + user;
}

}  // namespace

std::string instanceLockPath(const SessionDisplay& display, const EnvLookup& env)
{
    return runtimeFolder(env) + "/tarnwick-" + lockKey(display) + ".lock";
}

std::string instanceLockPath()
{
    return instanceLockPath(chooseDisplaySystem(), processEnv);
}

void makeInstanceLockFolder(const std::string& lockPath)
{
    // An existing folder is left as it is; one that cannot be made shows
    // when the lock in it fails.
    const std::string folder = lockPath.substr(0, lockPath.rfind('/'));
    if (!folder.empty()) ::mkdir(folder.c_str(), 0700);
}
