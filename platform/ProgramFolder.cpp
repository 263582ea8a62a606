/*
 * Finds the running executable through the /proc/self/exe link and cuts its path at the last
 * slash; when the link cannot be read, the folder is ".".
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

std::string executablePath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string programFolder()
{
    std::string exe = executablePath();
    auto slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "";  // executable in "/": the folder without its '/' is empty
    return exe.substr(0, slash);
}
