#include "settings/Autostart.h"

#include <filesystem>
#include <stdexcept>

#include "common/ReplaceFile.h"
#include "platform/ProgramFolder.h"
#include "settings/Locations.h"
#include "settings/SettingsFile.h"

namespace {
constexpr const char* kEntryName = "Tarnwick";
// The icon the package installs into the hicolor theme.
constexpr const char* kIconName = "org.tarnwick.Tarnwick";

// A string value by the Desktop Entry rules: backslash and control
// characters escaped, nothing else.
std::string desktopStringValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}
}  // namespace

std::string autostartEntryPath()
{
    return configHome() + "/autostart/" + kEntryName + ".desktop";
}

std::string desktopExecValue(const std::string& program)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; then the
    // string-value rules escape every backslash (and control characters)
    // once more. "%" would be a field code, so it is doubled.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += {'\\', c};
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return desktopStringValue(quoted + "\"");
}

void setAutostart(bool enabled, const std::string& entryPath, const std::string& program)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!enabled) {
        fs::remove(entryPath, ec);  // a missing or undeletable entry is not reported
        return;
    }
    const std::runtime_error failed(std::string("Failed to set data for '") + kEntryName + "'");
    if (program.empty()) throw failed;
    makePrivateFolders(fs::path(entryPath).parent_path().string());
    std::string text = std::string(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=") +
                       kEntryName +
                       "\n"
                       "Exec=" +
                       desktopExecValue(program) +
                       "\n"
                       // Desktops skip the entry once the program is gone,
                       // instead of failing to start it at every log-in.
                       "TryExec=" +
                       desktopStringValue(program) +
                       "\n"
                       "Icon=" +
                       kIconName +
                       "\n"
                       "Terminal=false\n";
    try {
        replaceFileContents(entryPath, text);
    } catch (const std::runtime_error&) {
        throw failed;
    }
}

void setAutostart(bool enabled)
{
    setAutostart(enabled, autostartEntryPath(), autostartProgramFor(programFolder(), executablePath()));
}
