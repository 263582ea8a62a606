#include "settings/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "hotkeys/VirtKeys.h"
#include "platform/ProgramFolder.h"
#include "settings/Ini.h"
#include "settings/Locations.h"

namespace {

struct FileText {
    bool exists = false;    // something is at the path
    bool readable = false;  // ...and it is a regular file that could be read
    std::string text;
};

// Room for the keys a save adds or lengthens, so that editing the text in
// place never copies it.
constexpr std::size_t kEditRoom = 64 * 1024;

FileText readFileText(const std::string& path)
{
    RegularFileRead read = readRegularFile(path, SIZE_MAX, kEditRoom);
    FileText f;
    f.exists = read.outcome != RegularFileRead::Outcome::Missing;
    f.readable = read.outcome == RegularFileRead::Outcome::Read;
    f.text = std::move(read.bytes);
    return f;
}

// A list index outside the list's `count` entries is no selection (-1).
int32_t listIndex(int32_t index, int32_t count)
{
    return index >= 0 && index < count ? index : -1;
}

}  // namespace

std::string configIniPath()
{
    return configIniPathFor(programFolder());
}

Options loadOptions(const std::string& iniPath)
{
    // Missing or unreadable: every key takes its default.
    FileText file = readFileText(iniPath);
    const IniFile ini(file.readable ? std::move(file.text) : std::string());
    Options o;

    auto host = [&](const char* key, const char* def) {
        std::string h = ini.readString("upload", key, def);
        return h.empty() ? std::string(def) : h;
    };
    o.server0Host = host("server0", kDefaultServer0Host);
    o.server1Host = host("server1", kDefaultServer1Host);
    const auto nonNegative = [&](const char* key, int32_t def) {
        const int32_t value = ini.readInteger("upload", key, def);
        return value >= 0 ? value : def;
    };
    o.uploadTimeout = nonNegative("timeout", kDefaultUploadTimeout);
    o.uploadConnectTimeout = nonNegative("connecttimeout", kDefaultUploadConnectTimeout);
    o.uploadCaFile = ini.readString("upload", "cafile", "");
    o.uploadMinSpeed = nonNegative("minspeed", kDefaultUploadMinSpeed);
    o.uploadSpeedWindow = nonNegative("speedwindow", kDefaultUploadSpeedWindow);
    // Read only, as the [upload] keys: a key the user never wrote stays out of the file.
    o.historyKeepDays = std::max<int32_t>(ini.readInteger("history", "keepdays", 0), 0);

    o.screenDir = ini.readString("settings", "screendir", defaultScreenDirFor(programFolder()));
    // Server 2 is the uploader named in [upload]; without a name it is none.
    // The other servers leave the name aside.
    const int32_t server = ini.readInteger("settings", "server", 0);
    o.uploader = server == kUploaderServer ? ini.readString("upload", "uploader", "") : "";
    o.server = server == kUploaderServer ? (o.uploader.empty() ? -1 : server) : listIndex(server, kUploaderServer);
    o.showWindow = ini.readBool("settings", "showwindow", true);
    o.copyLink = ini.readBool("settings", "copylink", false);
    o.desktopKey = listIndex(ini.readInteger("settings", "desktopkey", 20), kVirtKeyCount);
    o.windowKey = listIndex(ini.readInteger("settings", "windowkey", 101), kVirtKeyCount);
    o.regionKey = listIndex(ini.readInteger("settings", "regionkey", 0), kVirtKeyCount);
    o.showTaskbar = ini.readBool("settings", "showtaskbar", false);
    o.startWindows = ini.readBool("settings", "startwindows", true);
    o.drawCursor = ini.readBool("settings", "drawcursor", false);
    o.notify = ini.readBool("settings", "notify", false);
    o.screenMonitor = ini.readString("settings", "monitor", "");

    o.followMouse = ini.readBool("rect", "followmouse", true);
    o.rectX = std::to_string(ini.readInteger("rect", "x", 0));
    o.rectY = std::to_string(ini.readInteger("rect", "y", 0));
    o.rectWidth = std::to_string(ini.readInteger("rect", "width", 300));
    o.rectHeight = std::to_string(ini.readInteger("rect", "height", 300));
    o.drawBorder = ini.readBool("rect", "drawborder", true);

    const int32_t compression = ini.readInteger("general", "compression", 8);
    o.jpegQuality = compression >= 1 && compression <= 10 ? compression * 10 : 80;
    o.jpeg = ini.readInteger("general", "filetype", 1) != 0;
    o.uploadScreen = ini.readBool("general", "uploadscreen", false);
    o.copyImage = ini.readBool("general", "copyimage", false);
    return o;
}

void saveOptions(const Options& s, const std::string& iniPath)
{
    const std::string unable = "Unable to write to " + iniPath;
    FileText file = readFileText(iniPath);
    // What cannot be read cannot be rewritten without losing its lines.
    if (file.exists && !file.readable) throw std::runtime_error(unable);
    IniFile ini(std::move(file.text));

    // Keys are set in the fixed order; a rectangle text that does not convert
    // stops there, and what was set before it is still written.
    std::string conversionError;
    try {
        ini.writeString("settings", "screendir", s.screenDir);
        ini.writeInteger("settings", "server", s.server);
        if (s.server == kUploaderServer) ini.writeString("upload", "uploader", s.uploader);
        ini.writeBool("settings", "showwindow", s.showWindow);
        ini.writeBool("settings", "copylink", s.copyLink);
        ini.writeInteger("settings", "desktopkey", s.desktopKey);
        ini.writeInteger("settings", "windowkey", s.windowKey);
        // Files written before the region hotkey existed stay as they were
        // until a key is chosen for it.
        if (s.regionKey != 0 || ini.find("settings", "regionkey"))
            ini.writeInteger("settings", "regionkey", s.regionKey);
        ini.writeBool("settings", "showtaskbar", s.showTaskbar);
        ini.writeBool("settings", "startwindows", s.startWindows);
        ini.writeBool("settings", "drawcursor", s.drawCursor);
        ini.writeInteger("general", "compression", s.jpegQuality / 10);
        ini.writeBool("general", "filetype", s.jpeg);
        ini.writeBool("general", "uploadscreen", s.uploadScreen);
        ini.writeBool("rect", "followmouse", s.followMouse);
        ini.writeInteger("rect", "x", strToInt(s.rectX));
        ini.writeInteger("rect", "y", strToInt(s.rectY));
        ini.writeInteger("rect", "width", strToInt(s.rectWidth));
        ini.writeInteger("rect", "height", strToInt(s.rectHeight));
        ini.writeBool("rect", "drawborder", s.drawBorder);
        // Keys added later are written once they matter, so a file saved
        // with their defaults reads the same to an older copy.
        const auto writeAddedBool = [&](const char* section, const char* key, bool value) {
            if (value || ini.find(section, key)) ini.writeBool(section, key, value);
        };
        writeAddedBool("settings", "notify", s.notify);
        writeAddedBool("general", "copyimage", s.copyImage);
    } catch (const std::runtime_error& e) {
        conversionError = e.what();
    }

    try {
        // An installed copy's configuration folder exists only once saved to.
        const std::filesystem::path folder = std::filesystem::path(iniPath).parent_path();
        if (!folder.empty()) makePrivateFolders(folder.string());
        replaceFileContents(iniPath, ini.text());
    } catch (const std::runtime_error&) {
        throw std::runtime_error(unable);
    }
    if (!conversionError.empty()) throw std::runtime_error(conversionError);
}
