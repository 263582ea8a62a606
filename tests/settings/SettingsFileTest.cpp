#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "settings/MemorySettings.h"
#include "settings/SettingsFile.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

const char* const kNewFile =
    "[settings]\n"
    "screendir=/shots/\n"
    "server=1\n"
    "showwindow=1\n"
    "copylink=0\n"
    "desktopkey=20\n"
    "windowkey=-1\n"
    "showtaskbar=1\n"
    "startwindows=0\n"
    "drawcursor=1\n"
    "\n"
    "[general]\n"
    "compression=3\n"
    "filetype=0\n"
    "uploadscreen=1\n"
    "\n"
    "[rect]\n"
    "followmouse=0\n"
    "x=32\n"
    "y=-5\n"
    "width=640\n"
    "height=480\n"
    "drawborder=0\n";

// Holders as the program starts (before loading), with every click action
// and autostart call recorded in order.
struct Loaded {
    MemorySettings s;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    bool failAutostart = false;

    Loaded()
    {
        s.ShowWindow = false;
        s.StartWindows = false;
        s.UploadTimeout = -1;
        s.UploadConnectTimeout = -1;
        s.UploadCaFile = "unset";
        s.onAutostartToggled = [this](bool on) { autostart("click5", on); };
        s.onDrawBorderToggled = [this](bool on) { events.push_back(std::string("click7:") + (on ? "1" : "0")); };
    }
    void autostart(const char* who, bool on)
    {
        // The quality mark shows whether "general" was loaded yet.
        events.push_back(std::string(who) + ":" + (on ? "1" : "0") + " q" + std::to_string(s.QualityMark));
        if (failAutostart) throw std::runtime_error("Failed to set data for 'Tarnwick'");
    }
    void load(const std::string& path)
    {
        JpegQuality = 80;
        LoadSettings(
            s, path, [this](bool on) { autostart("autostart", on); },
            [this](const std::string& m) { errors.push_back(m); });
    }
};

class SettingsFileTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::string ini = dir / "config.ini";
    void SetUp() override { JpegQuality = 80; }
};

TEST_F(SettingsFileTest, FirstStartWithoutFileTakesEveryDefault)
{
    Loaded l;
    l.load(ini);
    const MemorySettings& s = l.s;
    EXPECT_EQ(s.ScreenDir, "%program%/screenshots/");
    EXPECT_EQ(s.Server, 0);
    EXPECT_TRUE(s.ShowWindow);
    EXPECT_FALSE(s.CopyLink);
    EXPECT_EQ(s.DesktopKey, 20);
    EXPECT_EQ(s.WindowKey, 101);
    EXPECT_FALSE(s.ShowTaskbar);
    EXPECT_TRUE(s.StartWindows);
    EXPECT_FALSE(s.DrawCursor);
    EXPECT_TRUE(s.FollowMouse);
    EXPECT_EQ(s.X + s.Y + s.Width + s.Height, "00300300");
    EXPECT_TRUE(s.DrawBorder);
    EXPECT_EQ(JpegQuality, 80);
    EXPECT_EQ(s.QualityMark, 80);
    EXPECT_TRUE(s.Jpeg);
    EXPECT_FALSE(s.Upload);
    EXPECT_EQ(s.Host0, kDefaultServer0Host);
    EXPECT_EQ(s.Host1, kDefaultServer1Host);
    EXPECT_EQ(s.UploadTimeout, 60);
    EXPECT_EQ(s.UploadConnectTimeout, 120);
    EXPECT_EQ(s.UploadCaFile, "");
    // The box turning on writes the entry, step 6 writes it again, both
    // before the quality is loaded.
    EXPECT_EQ(l.events, (std::vector<std::string>{"click5:1 q0", "autostart:1 q0"}));
    EXPECT_TRUE(l.errors.empty());
}

TEST_F(SettingsFileTest, StoredValuesFollowTheReadRules)
{
    struct Case {
        std::string text;
        std::function<void(const MemorySettings&)> check;
    };
    const Case cases[] = {
        {"[general]\ncompression=0", [](auto& s) { EXPECT_EQ(s.QualityMark, 80); }},
        {"[general]\ncompression=11", [](auto& s) { EXPECT_EQ(s.QualityMark, 80); }},
        {"[general]\ncompression=-3", [](auto& s) { EXPECT_EQ(s.QualityMark, 80); }},
        {"[general]\ncompression=high", [](auto& s) { EXPECT_EQ(s.QualityMark, 80); }},
        {"[general]\ncompression=10", [](auto& s) { EXPECT_EQ(s.QualityMark, 100); }},
        {"[general]\ncompression=1", [](auto& s) { EXPECT_EQ(s.QualityMark, 10); }},
        {"[general]\nfiletype=2", [](auto& s) { EXPECT_TRUE(s.Jpeg && !s.Bitmap); }},
        {"[general]\nfiletype=bmp", [](auto& s) { EXPECT_TRUE(s.Jpeg && !s.Bitmap); }},
        {"[general]\nfiletype=0\nuploadscreen=1", [](auto& s) { EXPECT_TRUE(s.Bitmap && !s.Jpeg && s.Upload); }},
        {"[settings]\nshowwindow=true\ncopylink=yes", [](auto& s) { EXPECT_TRUE(s.ShowWindow && !s.CopyLink); }},
        {"[settings]\ncopylink=2", [](auto& s) { EXPECT_TRUE(s.CopyLink); }},
        {"[settings]\ncopylink=-1", [](auto& s) { EXPECT_TRUE(s.CopyLink); }},
        {"[rect]\nx=0x20\ny=$20\nwidth= 7\nheight=-$10",
         [](auto& s) { EXPECT_EQ(s.X + "," + s.Y + "," + s.Width + "," + s.Height, "32,32,7,-16"); }},
        {"[settings]\ndesktopkey=103\nwindowkey=-1\nserver=2",
         [](auto& s) {
             EXPECT_EQ(s.DesktopKey, -1);
             EXPECT_EQ(s.WindowKey, -1);
             EXPECT_EQ(s.Server, -1);
         }},
        {"[settings]\nscreendir=" + std::string(3000, 'd'),
         [](auto& s) { EXPECT_EQ(s.ScreenDir, std::string(2047, 'd')); }},
        {"[settings]\nscreendir=", [](auto& s) { EXPECT_EQ(s.ScreenDir, ""); }},
        {"[upload]\nserver0=img.example.org:8080\nserver1=",
         [](auto& s) {
             EXPECT_EQ(s.Host0, "img.example.org:8080");
             EXPECT_EQ(s.Host1, kDefaultServer1Host);
         }},
        {"[upload]\ntimeout=5", [](auto& s) { EXPECT_EQ(s.UploadTimeout, 5); }},
        {"[upload]\ntimeout=0", [](auto& s) { EXPECT_EQ(s.UploadTimeout, 0); }},
        {"[upload]\ntimeout=soon", [](auto& s) { EXPECT_EQ(s.UploadTimeout, 60); }},
        {"[upload]\ntimeout=-5", [](auto& s) { EXPECT_EQ(s.UploadTimeout, 60); }},
        {"[upload]\nserver0=https://img.example.org\nserver1=http://localhost:8080",
         [](auto& s) {
             EXPECT_EQ(s.Host0, "https://img.example.org");
             EXPECT_EQ(s.Host1, "http://localhost:8080");
         }},
        {"[upload]\nconnecttimeout=5", [](auto& s) { EXPECT_EQ(s.UploadConnectTimeout, 5); }},
        {"[upload]\nconnecttimeout=0", [](auto& s) { EXPECT_EQ(s.UploadConnectTimeout, 0); }},
        {"[upload]\nconnecttimeout=later", [](auto& s) { EXPECT_EQ(s.UploadConnectTimeout, 120); }},
        {"[upload]\nconnecttimeout=-1", [](auto& s) { EXPECT_EQ(s.UploadConnectTimeout, 120); }},
        {"[upload]\ncafile=/etc/tarnwick/ca.pem", [](auto& s) { EXPECT_EQ(s.UploadCaFile, "/etc/tarnwick/ca.pem"); }},
        {"[upload]\nminspeed=4096\nspeedwindow=10",
         [](auto& s) {
             EXPECT_EQ(std::to_string(s.UploadMinSpeed) + " " + std::to_string(s.UploadSpeedWindow), "4096 10");
         }},
        {"[upload]\nminspeed=0\nspeedwindow=0",
         [](auto& s) {
             EXPECT_EQ(std::to_string(s.UploadMinSpeed) + " " + std::to_string(s.UploadSpeedWindow), "0 0");
         }},
        {"[upload]\nminspeed=fast\nspeedwindow=-5",
         [](auto& s) {
             EXPECT_EQ(std::to_string(s.UploadMinSpeed) + " " + std::to_string(s.UploadSpeedWindow), "1024 30");
         }},
        // Server 2 is the uploader named in [upload]; the other servers leave the name aside.
        {"[settings]\nserver=2\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.Server) + " " + s.Uploader, "2 zipline.sxcu"); }},
        {"[settings]\nserver=2", [](auto& s) { EXPECT_EQ(std::to_string(s.Server) + " " + s.Uploader, "-1 "); }},
        {"[settings]\nserver=1\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.Server) + " " + s.Uploader, "1 "); }},
        {"[settings]\nserver=-1\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.Server) + " " + s.Uploader, "-1 "); }},
        {"[settings]\nserver=3\n[upload]\nuploader=zipline.sxcu", [](auto& s) { EXPECT_EQ(s.Server, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(ini, c.text);
        Loaded l;
        l.load(ini);
        c.check(l.s);
        if (c.text.find("compression=") != std::string::npos) {
            EXPECT_EQ(JpegQuality, l.s.QualityMark);
        }
    }
}

TEST_F(SettingsFileTest, ClickActionsRunInLoadOrder)
{
    WriteFile(ini, "[settings]\nstartwindows=0\n[rect]\ndrawborder=0\n[general]\ncompression=5\n");
    Loaded off;
    off.load(ini);
    EXPECT_EQ(off.events, (std::vector<std::string>{"click7:0", "autostart:0 q0"}));
    EXPECT_EQ(off.s.QualityMark, 50);

    WriteFile(ini, "[settings]\nstartwindows=1\n[rect]\ndrawborder=0\n");
    Loaded on;
    on.load(ini);
    EXPECT_EQ(on.events, (std::vector<std::string>{"click5:1 q0", "click7:0", "autostart:1 q0"}));
}

TEST_F(SettingsFileTest, FailingAutostartIsReportedOnceAndLoadingGoesOn)
{
    std::string text = kNewFile;
    text.replace(text.find("startwindows=0"), 14, "startwindows=1");
    WriteFile(ini, text);
    Loaded l;
    l.failAutostart = true;
    l.load(ini);
    EXPECT_EQ(l.errors, (std::vector<std::string>{"Failed to set data for 'Tarnwick'"}));
    // Both attempts were made.
    EXPECT_EQ(l.events, (std::vector<std::string>{"click5:1 q0", "click7:0", "autostart:1 q0"}));
    EXPECT_TRUE(l.s.StartWindows);
    EXPECT_TRUE(l.s.DrawCursor);
    EXPECT_EQ(l.s.Height, "480");
    EXPECT_FALSE(l.s.DrawBorder);
    EXPECT_EQ(JpegQuality, 30);
    EXPECT_TRUE(l.s.Bitmap);
    EXPECT_TRUE(l.s.Upload);
}

MemorySettings SavedExample()
{
    MemorySettings s;
    s.ScreenDir = "/shots/";
    s.Server = 1;
    s.ShowWindow = true;
    s.WindowKey = -1;
    s.ShowTaskbar = true;
    s.StartWindows = false;
    s.DrawCursor = true;
    s.markFileType(false);
    s.Upload = true;
    s.FollowMouse = false;
    s.X = "$20";
    s.Y = "-5";
    s.Width = "640";
    s.Height = "480";
    s.DrawBorder = false;
    JpegQuality = 30;
    return s;
}

TEST_F(SettingsFileTest, SaveWritesANewFileInKeyOrderAndLoadsBack)
{
    SaveSettings(SavedExample(), ini);
    EXPECT_EQ(ReadFile(ini), kNewFile);

    Loaded l;
    l.load(ini);
    SaveSettings(l.s, ini);
    EXPECT_EQ(ReadFile(ini), kNewFile);
}

TEST_F(SettingsFileTest, SaveKeepsLinesItDoesNotOwn)
{
    // Binary junk, comments, an unknown section, duplicates, CR LF, no final newline.
    const std::string junk("\x89PNG\x00\x01\xff", 7);
    WriteFile(ini, junk +
                       "\r\n; keep me\r\n[Settings]\r\nSCREENDIR=/old/\r\nscreendir=/dup/\r\n"
                       "unknown=5\r\n[upload]\r\nserver0=self.example:81\r\ntimeout=7\r\n[rect]\r\nx=1");
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.ScreenDir, "/old/");
    EXPECT_EQ(l.s.Host0, "self.example:81");
    EXPECT_EQ(l.s.UploadTimeout, 7);
    l.s.ScreenDir = "/new/";
    SaveSettings(l.s, ini);
    const std::string after = ReadFile(ini);
    const std::string head = junk + "\n; keep me\n[Settings]\n";
    EXPECT_EQ(after.substr(0, head.size()), head);
    for (const char* kept : {"SCREENDIR=/new/\nscreendir=/dup/\n", "unknown=5\nserver=0\n",
                             "[upload]\nserver0=self.example:81\ntimeout=7\n[rect]\nx=1\nfollowmouse=1\ny=0\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n--- in ---\n" << after;
    EXPECT_EQ(after.find('\r'), std::string::npos);
    EXPECT_EQ(after.find("server1"), std::string::npos);  // upload keys only read
}

TEST_F(SettingsFileTest, AnUploaderIsSavedByFileNameAndOtherServersLeaveItsKeyAlone)
{
    MemorySettings s = SavedExample();
    s.Server = kUploaderServer;
    s.Uploader = "zipline.sxcu";
    SaveSettings(s, ini);
    std::string text = ReadFile(ini);
    EXPECT_NE(text.find("server=2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[upload]\nuploader=zipline.sxcu\n"), std::string::npos) << text;
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.Server, kUploaderServer);
    EXPECT_EQ(l.s.Uploader, "zipline.sxcu");

    // Back to a built-in host: the uploader's line stays as it was for later.
    l.s.Server = 0;
    SaveSettings(l.s, ini);
    text = ReadFile(ini);
    EXPECT_NE(text.find("server=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("uploader=zipline.sxcu\n"), std::string::npos) << text;
}

TEST_F(SettingsFileTest, BadRectangleTextStopsTheSaveAfterTheKeysBeforeIt)
{
    WriteFile(ini, "[rect]\nx=1\ny=2\nwidth=3\nheight=4\ndrawborder=1\n");
    MemorySettings s = SavedExample();
    s.Width = "";
    try {
        SaveSettings(s, ini);
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'''' is not a valid integer value");
    }
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.X, "32");
    EXPECT_EQ(l.s.Y, "-5");
    EXPECT_EQ(l.s.Width, "3");
    EXPECT_EQ(l.s.Height, "4");
    EXPECT_TRUE(l.s.DrawBorder);
    EXPECT_EQ(l.s.ScreenDir, "/shots/");
    EXPECT_EQ(l.s.QualityMark, 30);
}

void ExpectUnableToWrite(const std::string& path)
{
    try {
        SaveSettings(SavedExample(), path);
        ADD_FAILURE() << "saved to " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST_F(SettingsFileTest, UnwritablePlacesGiveUnableToWrite)
{
    ::mkdir(ini.c_str(), 0755);  // config.ini is a folder
    ExpectUnableToWrite(ini);
    WriteFile(dir / "file", "x");  // the folder is a regular file
    ExpectUnableToWrite(dir / "file/config.ini");
    EXPECT_EQ(ReadFile(dir / "file"), "x");
}

// Runs `body` as an unprivileged user (root ignores file permissions) and
// gives back the text it returns.
std::string AsUnprivilegedUser(const std::function<std::string()>& body)
{
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string r = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? body() : "setuid failed";
        (void)!::write(fds[1], r.data(), r.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

std::string SaveAndReport(const std::string& path)
{
    try {
        SaveSettings(SavedExample(), path);
        return "saved";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST_F(SettingsFileTest, WriteProtectedFileOrFolderStaysAsItWas)
{
    const std::string old = "[settings]\nscreendir=/old/\n";
    struct Case {
        const char* name;
        mode_t folder, file;
    };
    // A protected file in a writable folder could be replaced by a rename:
    // the file's own protection must still refuse the save.
    for (Case c : {Case{"read-only file", 0777, 0444}, Case{"read-only folder", 0555, 0666}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder d;
        std::string path = d / "config.ini";
        WriteFile(path, old);
        ::chmod(path.c_str(), c.file);
        ::chmod(d.path().c_str(), c.folder);
        EXPECT_EQ(AsUnprivilegedUser([&] { return SaveAndReport(path); }), "Unable to write to " + path);
        EXPECT_EQ(ReadFile(path), old);
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++entries;
        EXPECT_EQ(entries, 1);  // no temporary file left behind
    }
}

TEST_F(SettingsFileTest, ReplacingKeepsModeAndSymlink)
{
    std::string real = dir / "real.ini";
    WriteFile(real, "[a]\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, ini);
    SaveSettings(SavedExample(), ini);
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(ReadFile(real).substr(0, 4), "[a]\n");
    struct stat st {};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
