#include "settings/SettingsFile.h"

#include <atomic>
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

FileText ReadFileText(const std::string& path)
{
    RegularFileRead read = ReadRegularFile(path, SIZE_MAX, kEditRoom);
    FileText f;
    f.exists = read.outcome != RegularFileRead::Outcome::Missing;
    f.readable = read.outcome == RegularFileRead::Outcome::Read;
    f.text = std::move(read.bytes);
    return f;
}

}  // namespace

std::string ConfigIniPath()
{
    return ConfigIniPathFor(ProgramFolder());
}

void LoadSettings(Settings& s, const std::string& iniPath, const std::function<void(bool)>& setAutostart,
                  const std::function<void(const std::string&)>& reportError)
{
    // 1. Missing or unreadable: every key takes its default.
    FileText file = ReadFileText(iniPath);
    const IniFile ini(file.readable ? std::move(file.text) : std::string());

    // The autostart entry may fail twice (click action, then step 6); the
    // user hears of it once and loading carries on.
    bool reported = false;
    auto guarded = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (!reported && reportError) reportError(e.what());
            reported = true;
        }
    };

    auto host = [&](const char* key, const char* def) {
        std::string h = ini.readString("upload", key, def);
        return h.empty() ? std::string(def) : h;
    };
    s.setServerHosts(host("server0", kDefaultServer0Host), host("server1", kDefaultServer1Host));
    const auto nonNegative = [&](const char* key, int32_t def) {
        const int32_t value = ini.readInteger("upload", key, def);
        return value >= 0 ? value : def;
    };
    s.setUploadTimeout(nonNegative("timeout", kDefaultUploadTimeout));
    s.setUploadConnectTimeout(nonNegative("connecttimeout", kDefaultUploadConnectTimeout));
    s.setUploadCaFile(ini.readString("upload", "cafile", ""));
    s.setUploadMinSpeed(nonNegative("minspeed", kDefaultUploadMinSpeed));
    s.setUploadSpeedWindow(nonNegative("speedwindow", kDefaultUploadSpeedWindow));

    // 2.
    s.setScreenDir(ini.readString("settings", "screendir", DefaultScreenDirFor(ProgramFolder())));
    // Server 2 is the uploader named in [upload]; without a name it is none.
    // The other servers leave the name aside.
    const int32_t server = ini.readInteger("settings", "server", 0);
    const std::string uploader = server == kUploaderServer ? ini.readString("upload", "uploader", "") : "";
    s.setUploader(uploader);
    s.setServer(server == kUploaderServer && uploader.empty() ? -1 : server);
    s.setShowWindow(ini.readBool("settings", "showwindow", true));
    s.setCopyLink(ini.readBool("settings", "copylink", false));
    s.setDesktopKey(ini.readInteger("settings", "desktopkey", 20));
    s.setWindowKey(ini.readInteger("settings", "windowkey", 101));
    s.setShowTaskbar(ini.readBool("settings", "showtaskbar", false));
    // 3. A change of the box runs its click action, which sets the entry.
    bool start = ini.readBool("settings", "startwindows", true);
    guarded([&] { s.setStartWindows(start); });
    // 4.
    s.setDrawCursor(ini.readBool("settings", "drawcursor", false));
    // 5.
    s.setFollowMouse(ini.readBool("rect", "followmouse", true));
    s.setRectX(std::to_string(ini.readInteger("rect", "x", 0)));
    s.setRectY(std::to_string(ini.readInteger("rect", "y", 0)));
    s.setRectWidth(std::to_string(ini.readInteger("rect", "width", 300)));
    s.setRectHeight(std::to_string(ini.readInteger("rect", "height", 300)));
    s.setDrawBorder(ini.readBool("rect", "drawborder", true));
    // 6.
    if (setAutostart) guarded([&] { setAutostart(s.startWindows()); });
    // 7.
    int32_t compression = ini.readInteger("general", "compression", 8);
    JpegQuality = compression >= 1 && compression <= 10 ? compression * 10 : 80;
    s.markQuality(JpegQuality);
    s.markFileType(ini.readInteger("general", "filetype", 1) != 0);
    s.setUploadScreen(ini.readBool("general", "uploadscreen", false));
}

void SaveSettings(const Settings& s, const std::string& iniPath)
{
    const std::string unable = "Unable to write to " + iniPath;
    FileText file = ReadFileText(iniPath);
    // What cannot be read cannot be rewritten without losing its lines.
    if (file.exists && !file.readable) throw std::runtime_error(unable);
    IniFile ini(std::move(file.text));

    // Keys are set in the fixed order; a rectangle text that does not convert
    // stops there, and what was set before it is still written.
    std::string conversionError;
    try {
        ini.writeString("settings", "screendir", s.screenDir());
        ini.writeInteger("settings", "server", s.server());
        if (s.server() == kUploaderServer) ini.writeString("upload", "uploader", s.uploader());
        ini.writeBool("settings", "showwindow", s.showWindow());
        ini.writeBool("settings", "copylink", s.copyLink());
        ini.writeInteger("settings", "desktopkey", s.desktopKey());
        ini.writeInteger("settings", "windowkey", s.windowKey());
        ini.writeBool("settings", "showtaskbar", s.showTaskbar());
        ini.writeBool("settings", "startwindows", s.startWindows());
        ini.writeBool("settings", "drawcursor", s.drawCursor());
        ini.writeInteger("general", "compression", JpegQuality / 10);
        ini.writeBool("general", "filetype", s.jpegMarked());
        ini.writeBool("general", "uploadscreen", s.uploadScreen());
        ini.writeBool("rect", "followmouse", s.followMouse());
        ini.writeInteger("rect", "x", StrToInt(s.rectX()));
        ini.writeInteger("rect", "y", StrToInt(s.rectY()));
        ini.writeInteger("rect", "width", StrToInt(s.rectWidth()));
        ini.writeInteger("rect", "height", StrToInt(s.rectHeight()));
        ini.writeBool("rect", "drawborder", s.drawBorder());
    } catch (const std::runtime_error& e) {
        conversionError = e.what();
    }

    try {
        // An installed copy's configuration folder exists only once saved to.
        const std::filesystem::path folder = std::filesystem::path(iniPath).parent_path();
        if (!folder.empty()) MakePrivateFolders(folder.string());
        ReplaceFileContents(iniPath, ini.text());
    } catch (const std::runtime_error&) {
        throw std::runtime_error(unable);
    }
    if (!conversionError.empty()) throw std::runtime_error(conversionError);
}
