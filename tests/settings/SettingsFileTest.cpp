/*
 * Checks how options travel between an Options value and config.ini. Loading applies defaults and
 * ranges to each key; saving converts the values back and merges them into the file that is there,
 * so foreign lines, file mode and a symlink survive. Most tests save or write a file, load it
 * again and compare fields or the exact text. Failures are part of the contract too: a bad
 * rectangle number stops a save partway, while a place that cannot be written gives one fixed
 * message and leaves what was there intact.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "settings/SettingsFile.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/Unprivileged.h"

namespace {

// The exact text expected from savedExample(), in key order. It shows the conversions: "$20"
// becomes x=32, a quality of 30 becomes compression=3, and jpeg off becomes filetype=0. The keys
// regionkey, notify and copyimage and the [upload] section are absent because a new file gets them
// only once they are used.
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

// The options read from a file.
struct Loaded {
    Options s;
    // Replaces the whole Options value, so nothing from an earlier load remains.
    void load(const std::string& path) { s = loadOptions(path); }
};

class SettingsFileTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    // Only the path is prepared; the file does not exist until a test writes it. It is built from
    // dir, which must therefore be declared before it.
    std::string ini = dir / "config.ini";
};

TEST_F(SettingsFileTest, FirstStartWithoutFileTakesEveryDefault)
{
    Loaded l;
    l.load(ini);
    const Options& s = l.s;
    EXPECT_EQ(s.screenDir, "%program%/screenshots/");
    EXPECT_EQ(s.server, 0);
    EXPECT_TRUE(s.showWindow);
    EXPECT_FALSE(s.copyLink);
    EXPECT_EQ(s.desktopKey, 20);
    EXPECT_EQ(s.windowKey, 101);
    EXPECT_FALSE(s.showTaskbar);
    EXPECT_TRUE(s.startWindows);
    EXPECT_FALSE(s.drawCursor);
    EXPECT_TRUE(s.followMouse);
    // The rectangle fields are texts, so + joins them: "0", "0", "300" and "300" give "00300300".
    EXPECT_EQ(s.rectX + s.rectY + s.rectWidth + s.rectHeight, "00300300");
    EXPECT_TRUE(s.drawBorder);
    EXPECT_EQ(s.jpegQuality, 80);
    EXPECT_TRUE(s.jpeg);
    EXPECT_FALSE(s.uploadScreen);
    EXPECT_EQ(s.server0Host, kDefaultServer0Host);
    EXPECT_EQ(s.server1Host, kDefaultServer1Host);
    EXPECT_EQ(s.uploadTimeout, 60);
    EXPECT_EQ(s.uploadConnectTimeout, 120);
    EXPECT_EQ(s.uploadCaFile, "");
}

TEST_F(SettingsFileTest, StoredValuesFollowTheReadRules)
{
    struct Case {
        std::string text;
        std::function<void(const Options&)> check;
    };
    // Compression is valid from 1 to 10 and is multiplied by ten, so 1 gives quality 10 and 10
    // gives 100. Outside that range, or as a word, it gives the default of 80 and is not clamped
    // to the nearest end. For filetype, the stored 0 turns jpeg off, while 2 or a word leaves it
    // on.
    const Case cases[] = {
        {"[general]\ncompression=0", [](auto& s) { EXPECT_EQ(s.jpegQuality, 80); }},
        {"[general]\ncompression=11", [](auto& s) { EXPECT_EQ(s.jpegQuality, 80); }},
        {"[general]\ncompression=-3", [](auto& s) { EXPECT_EQ(s.jpegQuality, 80); }},
        {"[general]\ncompression=high", [](auto& s) { EXPECT_EQ(s.jpegQuality, 80); }},
        {"[general]\ncompression=10", [](auto& s) { EXPECT_EQ(s.jpegQuality, 100); }},
        {"[general]\ncompression=1", [](auto& s) { EXPECT_EQ(s.jpegQuality, 10); }},
        {"[general]\nfiletype=2", [](auto& s) { EXPECT_TRUE(s.jpeg && !!s.jpeg); }},
        {"[general]\nfiletype=bmp", [](auto& s) { EXPECT_TRUE(s.jpeg && !!s.jpeg); }},
        {"[general]\nfiletype=0\nuploadscreen=1", [](auto& s) { EXPECT_TRUE(!s.jpeg && !s.jpeg && s.uploadScreen); }},
        {"[settings]\nshowwindow=true\ncopylink=yes", [](auto& s) { EXPECT_TRUE(s.showWindow && !s.copyLink); }},
        {"[settings]\ncopylink=2", [](auto& s) { EXPECT_TRUE(s.copyLink); }},
        {"[settings]\ncopylink=-1", [](auto& s) { EXPECT_TRUE(s.copyLink); }},
        {"[rect]\nx=0x20\ny=$20\nwidth= 7\nheight=-$10",
         [](auto& s) { EXPECT_EQ(s.rectX + "," + s.rectY + "," + s.rectWidth + "," + s.rectHeight, "32,32,7,-16"); }},
        {"[settings]\ndesktopkey=103\nwindowkey=-1\nserver=2",
         [](auto& s) {
             // 103 is out of range for a key and becomes -1. That differs from a missing regionkey
             // line, which gives 0.
             EXPECT_EQ(s.desktopKey, -1);
             EXPECT_EQ(s.windowKey, -1);
             // Server 2 needs an uploader name in [upload]; without one it falls back to -1.
             EXPECT_EQ(s.server, -1);
         }},
        {"[settings]\nregionkey=84", [](auto& s) { EXPECT_EQ(s.regionKey, 84); }},
        {"[settings]\nregionkey=103", [](auto& s) { EXPECT_EQ(s.regionKey, -1); }},
        {"[settings]\nwindowkey=5", [](auto& s) { EXPECT_EQ(s.regionKey, 0) << "no key without the line"; }},
        {"[settings]\nscreendir=" + std::string(3000, 'd'),
         [](auto& s) { EXPECT_EQ(s.screenDir, std::string(2047, 'd')); }},
        {"[settings]\nscreendir=", [](auto& s) { EXPECT_EQ(s.screenDir, ""); }},
        {"[upload]\nserver0=img.example.org:8080\nserver1=",
         [](auto& s) {
             EXPECT_EQ(s.server0Host, "img.example.org:8080");
             // An empty host counts as not set and gives the default. An empty screendir, in
             // contrast, is kept as an empty text.
             EXPECT_EQ(s.server1Host, kDefaultServer1Host);
         }},
        {"[upload]\ntimeout=5", [](auto& s) { EXPECT_EQ(s.uploadTimeout, 5); }},
        {"[upload]\ntimeout=0", [](auto& s) { EXPECT_EQ(s.uploadTimeout, 0); }},
        {"[upload]\ntimeout=soon", [](auto& s) { EXPECT_EQ(s.uploadTimeout, 60); }},
        {"[upload]\ntimeout=-5", [](auto& s) { EXPECT_EQ(s.uploadTimeout, 60); }},
        {"[upload]\nserver0=https://img.example.org\nserver1=http://localhost:8080",
         [](auto& s) {
             // A scheme in front of the host is kept as written, as is a port.
             EXPECT_EQ(s.server0Host, "https://img.example.org");
             EXPECT_EQ(s.server1Host, "http://localhost:8080");
         }},
        {"[upload]\nconnecttimeout=5", [](auto& s) { EXPECT_EQ(s.uploadConnectTimeout, 5); }},
        {"[upload]\nconnecttimeout=0", [](auto& s) { EXPECT_EQ(s.uploadConnectTimeout, 0); }},
        {"[upload]\nconnecttimeout=later", [](auto& s) { EXPECT_EQ(s.uploadConnectTimeout, 120); }},
        {"[upload]\nconnecttimeout=-1", [](auto& s) { EXPECT_EQ(s.uploadConnectTimeout, 120); }},
        {"[upload]\ncafile=/etc/tarnwick/ca.pem", [](auto& s) { EXPECT_EQ(s.uploadCaFile, "/etc/tarnwick/ca.pem"); }},
        {"[upload]\nminspeed=4096\nspeedwindow=10",
         [](auto& s) {
             // Both numbers are joined into one text so that a single comparison shows the pair.
             EXPECT_EQ(std::to_string(s.uploadMinSpeed) + " " + std::to_string(s.uploadSpeedWindow), "4096 10");
         }},
        {"[upload]\nminspeed=0\nspeedwindow=0",
         [](auto& s) {
             // Zero is a valid setting here and must not be mistaken for a missing one.
             EXPECT_EQ(std::to_string(s.uploadMinSpeed) + " " + std::to_string(s.uploadSpeedWindow), "0 0");
         }},
        {"[upload]\nminspeed=fast\nspeedwindow=-5",
         [](auto& s) {
             // A word and a negative number both lead to the defaults, 1024 and 30.
             EXPECT_EQ(std::to_string(s.uploadMinSpeed) + " " + std::to_string(s.uploadSpeedWindow), "1024 30");
         }},
        {"[history]\nkeepdays=30", [](auto& s) { EXPECT_EQ(s.historyKeepDays, 30); }},
        {"[history]\nkeepdays=-2", [](auto& s) { EXPECT_EQ(s.historyKeepDays, 0); }},
        {"[history]\nkeepdays=week", [](auto& s) { EXPECT_EQ(s.historyKeepDays, 0); }},
        // Server 2 is the uploader named in [upload]; the other servers leave the name aside.
        {"[settings]\nserver=2\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.server) + " " + s.uploader, "2 zipline.sxcu"); }},
        {"[settings]\nserver=2", [](auto& s) { EXPECT_EQ(std::to_string(s.server) + " " + s.uploader, "-1 "); }},
        {"[settings]\nserver=1\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.server) + " " + s.uploader, "1 "); }},
        {"[settings]\nserver=-1\n[upload]\nuploader=zipline.sxcu",
         [](auto& s) { EXPECT_EQ(std::to_string(s.server) + " " + s.uploader, "-1 "); }},
        {"[settings]\nserver=3\n[upload]\nuploader=zipline.sxcu", [](auto& s) { EXPECT_EQ(s.server, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(ini, c.text);
        Loaded l;
        l.load(ini);
        c.check(l.s);
    }
}

// Most fields differ from their defaults so that a key that is not saved or not loaded shows up.
// Fields left alone, such as copyLink and desktopKey, show that defaults are written out as well.
Options savedExample()
{
    Options s;
    s.screenDir = "/shots/";
    s.server = 1;
    s.showWindow = true;
    s.windowKey = -1;
    s.showTaskbar = true;
    s.startWindows = false;
    s.drawCursor = true;
    s.jpeg = false;
    s.uploadScreen = true;
    s.followMouse = false;
    // Hex on purpose: saving must parse the text and write the decimal 32.
    s.rectX = "$20";
    s.rectY = "-5";
    s.rectWidth = "640";
    s.rectHeight = "480";
    s.drawBorder = false;
    s.jpegQuality = 30;
    return s;
}

TEST_F(SettingsFileTest, SaveWritesANewFileInKeyOrderAndLoadsBack)
{
    saveOptions(savedExample(), ini);
    EXPECT_EQ(readFile(ini), kNewFile);

    Loaded l;
    l.load(ini);
    // Saving what was just loaded must change nothing, although rectX now holds "32" instead of
    // "$20".
    saveOptions(l.s, ini);
    EXPECT_EQ(readFile(ini), kNewFile);
}

TEST_F(SettingsFileTest, RegionKeyIsWrittenOnceChosenAndKeptAfterwards)
{
    Options s = savedExample();
    s.regionKey = 84;
    saveOptions(s, ini);
    // The line belongs directly after windowkey, not at the end of the section.
    EXPECT_NE(readFile(ini).find("windowkey=-1\nregionkey=84\n"), std::string::npos) << readFile(ini);
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.regionKey, 84);
    // Back to no key: the line now says so (a missing line means the same).
    l.s.regionKey = 0;
    saveOptions(l.s, ini);
    // A key whose line exists is still written when it returns to its default; leaving it out
    // would keep the old 84 in the file.
    EXPECT_NE(readFile(ini).find("regionkey=0\n"), std::string::npos) << readFile(ini);
}

TEST_F(SettingsFileTest, SaveKeepsLinesItDoesNotOwn)
{
    // Binary junk, comments, an unknown section, duplicates, CR LF, no final newline.
    const std::string junk("\x89PNG\x00\x01\xff", 7);
    // The two screendir lines differ in case but name the same key. The first one is read and
    // rewritten, the second stays as a foreign line.
    writeFile(ini, junk +
                       "\r\n; keep me\r\n[Settings]\r\nSCREENDIR=/old/\r\nscreendir=/dup/\r\n"
                       "unknown=5\r\n[upload]\r\nserver0=self.example:81\r\ntimeout=7\r\n[rect]\r\nx=1");
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.screenDir, "/old/");
    EXPECT_EQ(l.s.server0Host, "self.example:81");
    EXPECT_EQ(l.s.uploadTimeout, 7);
    l.s.screenDir = "/new/";
    saveOptions(l.s, ini);
    const std::string after = readFile(ini);
    const std::string head = junk + "\n; keep me\n[Settings]\n";
    EXPECT_EQ(after.substr(0, head.size()), head);
    // The replaced line keeps its own spelling, SCREENDIR. Keys the file lacked are added at the
    // end of their section in key order, so server=0 follows unknown=5, and followmouse and y
    // follow the existing x. No blank line appears before [rect], because the old text had none.
    for (const char* kept : {"SCREENDIR=/new/\nscreendir=/dup/\n", "unknown=5\nserver=0\n",
                             "[upload]\nserver0=self.example:81\ntimeout=7\n[rect]\nx=1\nfollowmouse=1\ny=0\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n--- in ---\n" << after;
    // CR LF turns into LF throughout the file, also on lines the save does not own.
    EXPECT_EQ(after.find('\r'), std::string::npos);
    // The loaded options hold a default host for server1, but the save must not put it into the
    // file.
    EXPECT_EQ(after.find("server1"), std::string::npos);  // upload keys only read
}

TEST_F(SettingsFileTest, ClipboardPictureAndNotificationsAreStoredOnceTurnedOn)
{
    Options s = savedExample();
    // There is no file yet, so these two read the defaults.
    EXPECT_FALSE(loadOptions(ini).copyImage);
    EXPECT_FALSE(loadOptions(ini).notify);
    s.copyImage = true;
    s.notify = true;
    saveOptions(s, ini);
    std::string text = readFile(ini);
    // Each key is written last in its group of keys: notify after drawcursor in [settings],
    // copyimage after uploadscreen in [general].
    EXPECT_NE(text.find("drawcursor=1\nnotify=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("uploadscreen=1\ncopyimage=1\n"), std::string::npos) << text;
    EXPECT_TRUE(loadOptions(ini).copyImage);
    EXPECT_TRUE(loadOptions(ini).notify);

    // Turned off again, the keys say so rather than vanish.
    s.copyImage = false;
    s.notify = false;
    saveOptions(s, ini);
    text = readFile(ini);
    EXPECT_NE(text.find("notify=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("copyimage=0\n"), std::string::npos) << text;
    EXPECT_FALSE(loadOptions(ini).copyImage);
    EXPECT_FALSE(loadOptions(ini).notify);
}

TEST_F(SettingsFileTest, AnUploaderIsSavedByFileNameAndOtherServersLeaveItsKeyAlone)
{
    Options s = savedExample();
    s.server = kUploaderServer;
    s.uploader = "zipline.sxcu";
    saveOptions(s, ini);
    std::string text = readFile(ini);
    EXPECT_NE(text.find("server=2\n"), std::string::npos) << text;
    // The [upload] section is created for this one key; hosts and timeouts are not added to it.
    EXPECT_NE(text.find("[upload]\nuploader=zipline.sxcu\n"), std::string::npos) << text;
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.server, kUploaderServer);
    EXPECT_EQ(l.s.uploader, "zipline.sxcu");

    // Back to a built-in host: the uploader's line stays as it was for later.
    l.s.server = 0;
    saveOptions(l.s, ini);
    text = readFile(ini);
    EXPECT_NE(text.find("server=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("uploader=zipline.sxcu\n"), std::string::npos) << text;
}

// The rectangle is saved in the order x, y, width, height, drawborder, after the other two
// sections. An empty width therefore throws once x and y are already set, and what was set by then
// still reaches the file: x reads 32 and y reads -5, while width, height and drawborder keep their
// old values of 3, 4 and 1.
TEST_F(SettingsFileTest, BadRectangleTextStopsTheSaveAfterTheKeysBeforeIt)
{
    writeFile(ini, "[rect]\nx=1\ny=2\nwidth=3\nheight=4\ndrawborder=1\n");
    Options s = savedExample();
    s.rectWidth = "";
    try {
        saveOptions(s, ini);
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        // The message puts two single quotes on each side of the text, so an empty text leaves
        // four in a row.
        EXPECT_STREQ(e.what(), "'''' is not a valid integer value");
    }
    Loaded l;
    l.load(ini);
    EXPECT_EQ(l.s.rectX, "32");
    EXPECT_EQ(l.s.rectY, "-5");
    EXPECT_EQ(l.s.rectWidth, "3");
    EXPECT_EQ(l.s.rectHeight, "4");
    EXPECT_TRUE(l.s.drawBorder);
    EXPECT_EQ(l.s.screenDir, "/shots/");
    EXPECT_EQ(l.s.jpegQuality, 30);
}

// The message must name the path exactly as it was passed in. Not throwing at all is recorded as a
// failure too, since the catch block would otherwise simply be skipped.
void expectUnableToWrite(const std::string& path)
{
    try {
        saveOptions(savedExample(), path);
        ADD_FAILURE() << "saved to " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST_F(SettingsFileTest, UnwritablePlacesGiveUnableToWrite)
{
    ::mkdir(ini.c_str(), 0755);  // config.ini is a folder
    expectUnableToWrite(ini);
    writeFile(dir / "file", "x");  // the folder is a regular file
    // The folder for config.ini cannot be made where a regular file has its name.
    expectUnableToWrite(dir / "file/config.ini");
    // The file in the way must not be replaced by a folder or emptied.
    EXPECT_EQ(readFile(dir / "file"), "x");
}

// Returns the outcome as text so that the comparison happens in the caller, outside
// asUnprivilegedUser.
std::string saveAndReport(const std::string& path)
{
    try {
        saveOptions(savedExample(), path);
        return "saved";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Each case blocks one thing only. In the first the folder is open and the file is read-only; in
// the second the file is writable but no new entry can be made in its folder. Both must report the
// same error and leave the old text.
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
        // A folder of its own for each case, since its mode is changed and its entries are
        // counted.
        ScratchFolder d;
        std::string path = d / "config.ini";
        writeFile(path, old);
        ::chmod(path.c_str(), c.file);
        ::chmod(d.path().c_str(), c.folder);
        // Run without privileges because root passes permission checks, and the save would then
        // succeed.
        EXPECT_EQ(asUnprivilegedUser([&] { return saveAndReport(path); }), "Unable to write to " + path);
        EXPECT_EQ(readFile(path), old);
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++entries;
        EXPECT_EQ(entries, 1);  // no temporary file left behind
    }
}

TEST_F(SettingsFileTest, ReplacingKeepsModeAndSymlink)
{
    std::string real = dir / "real.ini";
    writeFile(real, "[a]\n");
    ::chmod(real.c_str(), 0640);
    // The configured path is a link, so a rename onto that path would replace the link with a
    // regular file. The save has to write to the target instead.
    std::filesystem::create_symlink(real, ini);
    saveOptions(savedExample(), ini);
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(readFile(real).substr(0, 4), "[a]\n");
    struct stat st {};
    ::stat(real.c_str(), &st);
    // The mode of the target must survive the save; 0640 differs from the usual 0644 and 0600, so
    // a freshly made file would be noticed.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
