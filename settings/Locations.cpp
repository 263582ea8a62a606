/*
 * Chooses the options file, the capture folder and the autostart program by asking installedCopy
 * first, then, for an installed copy's first two, the environment. Nothing is cached: a config.ini
 * that appears beside the program turns later answers portable. The text of user-dirs.dirs is read
 * in defaultScreenDirFor and parsed by picturesFolder, which does no I/O itself.
 */
#include "settings/Locations.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFile.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so even a dangling config.ini link counts as present and keeps
    // the copy portable.
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A double-quoted shell word as user-dirs.dirs writes it ("..." with
// backslash escapes); empty for anything else.
std::string unquoted(const std::string& value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // The bound keeps a backslash right before the closing quote from skipping onto it: "a\$b"
        // gives a$b, while "a\" gives a\.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool installedCopy(const std::string& programFolder)
{
    if (exists(programFolder + "/config.ini")) return false;
    return isFolder(programFolder + "/../share/tarnwick");
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string configHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    return homeFolder() + "/.config";
}

bool makePrivateFolders(const std::string& path)
{
    if (path.empty()) return false;
    std::filesystem::path made;
    // For /a/b the parts are "/", "a" and "b", so made grows as /, /a, /a/b.
    for (const auto& part : std::filesystem::path(path)) {
        if (part.empty()) continue;  // a trailing '/'
        made /= part;
        // mkdir's mode is narrowed by the umask only, never widened.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so only this test proves a folder is
    // there.
    return isFolder(path);
}

std::string picturesFolder(const std::string& home, const std::string& userDirsText)
{
    static const std::string kKey = "XDG_PICTURES_DIR=";
    std::string found;
    std::istringstream lines(userDirsText);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.rfind(kKey, 0) != 0) continue;
        // With home /home/u, "$HOME/Pics" becomes /home/u/Pics; "$HOMEX" matches neither form and
        // leaves found as an earlier line set it.
        const std::string path = unquoted(line.substr(kKey.size()));
        // Only the two forms the file may hold; anything else is not a folder.
        if (path == "$HOME" || path.rfind("$HOME/", 0) == 0)
            found = home + path.substr(5);
        else if (!path.empty() && path[0] == '/')
            found = path;
    }
    return found.empty() ? home + "/Pictures" : withoutTrailingSlashes(found);
}

std::string configIniPathFor(const std::string& programFolder)
{
    if (!installedCopy(programFolder)) return programFolder + "/config.ini";
    return configHome() + "/tarnwick/config.ini";
}

std::string defaultScreenDirFor(const std::string& programFolder)
{
    if (!installedCopy(programFolder)) return kDefaultScreenDir;
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::stringstream text;
    // When the file cannot be opened nothing is inserted, and the empty text makes picturesFolder
    // fall back to home + "/Pictures".
    text << in.rdbuf();
    return picturesFolder(homeFolder(), text.str()) + "/Tarnwick/";
}

std::string autostartProgramFor(const std::string& programFolder, const std::string& executable)
{
    // An installed copy starts through the command on PATH's folder, which
    // hands over to the tray program beside it.
    return installedCopy(programFolder) ? programFolder + "/tarnwick" : executable;
}
