/*
 * Checks where the program keeps its files: configuration, screenshots and the program named in
 * the autostart entry. The layout around the program folder decides between an installed copy,
 * which uses the user's folders, and a build folder, which keeps things beside the program. The
 * fixture builds such a layout in a scratch folder and points HOME and XDG_CONFIG_HOME into it, so
 * the functions under test resolve to paths the tests control. The later tests save through the
 * real writers and look at the folders these create.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "settings/Autostart.h"
#include "settings/Locations.h"
#include "settings/SettingsFile.h"
#include "tests/fixtures/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // The name is kept as a bare pointer until destruction, so it must outlive this object, as
    // string literals do.
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // An unset variable is stored as nullopt, apart from one set to an empty text, so that it
        // can be unset again.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // Restored backwards because a variable may be set twice. When a test changes HOME after
        // SetUp did, the last value put back is then the one from before SetUp.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Locations, PicturesFolderFromUserDirs)
{
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    };
    // Rows that expect /home/u/Pictures are the fallback: the line is missing or its value is
    // unusable. $HOME is expanded only as a whole name, so $HOMEX is refused instead of giving
    // /home/uX/p.
    const Case cases[] = {
        {"no file", "", "/home/u/Pictures"},
        {"relative to home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"absolute, trailing slash", "XDG_PICTURES_DIR=\"/data/pics/\"\n", "/data/pics"},
        {"escaped quote and spaces", "  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/u/My \"Pics\""},
        {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"comments and other folders", "# XDG_PICTURES_DIR=\"/x\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/u/Pictures"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
        {"relative path is no folder", "XDG_PICTURES_DIR=\"Pics\"\n", "/home/u/Pictures"},
        {"unquoted is no folder", "XDG_PICTURES_DIR=$HOME/Pics\n", "/home/u/Pictures"},
        {"another variable is not expanded", "XDG_PICTURES_DIR=\"$HOMEX/p\"\n", "/home/u/Pictures"},
        {"CRLF lines", "XDG_PICTURES_DIR=\"$HOME/P\"\r\n", "/home/u/P"},
    };
    for (const Case& c : cases) EXPECT_EQ(picturesFolder("/home/u", c.text), c.expected) << c.what;
}

// A program folder laid out as a package installs it (usr/bin beside
// usr/share/tarnwick), or as a build folder, under a scratch home.
class LocationsLayout : public ::testing::Test {
protected:
    // Must stay the first member: bin and home are built from it, and it is destroyed last, after
    // env has restored the variables.
    ScratchFolder dir;
    ScopedEnv env;
    const std::string bin = dir / "usr/bin";
    const std::string home = dir / "home";

    void SetUp() override
    {
        fs::create_directories(bin);
        fs::create_directories(home);
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", home + "/cfg");
    }
    // This folder beside usr/bin is what makes the copy count as installed.
    void installShare() { fs::create_directories(dir / "usr/share/tarnwick"); }
};

TEST_F(LocationsLayout, ModeDecidesWhereEverythingLives)
{
    struct Case {
        const char* what;
        bool share, configBeside, installed;
    };
    // A copy is installed only when the share folder exists and no config.ini lies beside the
    // program; a config.ini there wins even over an installed layout.
    const Case cases[] = {
        {"build folder", false, false, false},
        {"build folder with config.ini", false, true, false},
        {"installed", true, false, true},
        {"installed folder holding config.ini", true, true, false},
    };
    for (const Case& c : cases) {
        // The rows share one scratch folder, so what the previous row made is cleared first.
        // Removing something that is not there is no error.
        fs::remove_all(dir / "usr/share");
        fs::remove(bin + "/config.ini");
        if (c.share) installShare();
        if (c.configBeside) writeFile(bin + "/config.ini", "");
        EXPECT_EQ(installedCopy(bin), c.installed) << c.what;
        if (c.installed) {
            EXPECT_EQ(configIniPathFor(bin), home + "/cfg/tarnwick/config.ini") << c.what;
            EXPECT_EQ(defaultScreenDirFor(bin), home + "/Pictures/Tarnwick/") << c.what;
            // The tray program is passed in, but the installed copy's entry starts tarnwick from
            // the same folder. A build folder keeps the program it was given.
            EXPECT_EQ(autostartProgramFor(bin, bin + "/tarnwick-tray"), bin + "/tarnwick") << c.what;
        } else {
            EXPECT_EQ(configIniPathFor(bin), bin + "/config.ini") << c.what;
            EXPECT_EQ(defaultScreenDirFor(bin), kDefaultScreenDir) << c.what;
            EXPECT_EQ(autostartProgramFor(bin, bin + "/tarnwick-tray"), bin + "/tarnwick-tray") << c.what;
        }
    }
}

TEST_F(LocationsLayout, InstalledCopyFollowsTheUsersFolders)
{
    installShare();
    fs::create_directories(home + "/cfg");
    writeFile(home + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(defaultScreenDirFor(bin), home + "/Bilder/Tarnwick/");
    // A relative XDG_CONFIG_HOME is ignored: ~/.config, with its own user-dirs.dirs.
    env.set("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(configIniPathFor(bin), home + "/.config/tarnwick/config.ini");
    // The Bilder line is in home/cfg, which is no longer consulted, so the default name returns.
    EXPECT_EQ(defaultScreenDirFor(bin), home + "/Pictures/Tarnwick/");
    env.set("HOME", "");  // the password entry's home then
    EXPECT_FALSE(homeFolder().empty());
}

TEST_F(LocationsLayout, FirstSaveMakesTheConfigFolder)
{
    const std::string ini = home + "/cfg/tarnwick/config.ini";
    // SetUp makes only the home folder, so both cfg and cfg/tarnwick have to be created by the
    // save.
    saveOptions(Options(), ini);
    EXPECT_NE(readFile(ini).find("[settings]"), std::string::npos);
}

// Configuration folders hold tokens: made 0700 whatever the umask, by every
// writer that may make them first; a folder that exists keeps its mode.
TEST_F(LocationsLayout, ConfigFoldersAreMadePrivateUnderAnyUmask)
{
    // A path that cannot be read gives 0, which fails the comparison with 0700 instead of passing
    // unnoticed.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // With no umask a folder requested as 0777 really gets 0777, so 0700 can only come from the
    // code under test. The umask belongs to the whole process and is put back at the end.
    const mode_t before = ::umask(0);
    const struct {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> folders;
    } cases[] = {
        {"first save",
         [&] { saveOptions(Options(), home + "/cfg/tarnwick/config.ini"); },
         {home + "/cfg", home + "/cfg/tarnwick"}},
        {"autostart entry",
         [&] { setAutostart(true, home + "/cfg/autostart/Tarnwick.desktop", "/bin/true"); },
         {home + "/cfg", home + "/cfg/autostart"}},
    };
    for (const auto& c : cases) {
        // Removing cfg as well makes each writer create both levels itself.
        fs::remove_all(home + "/cfg");
        c.make();
        for (const std::string& f : c.folders) EXPECT_EQ(modeOf(f), 0700u) << c.what << ": " << f;
    }
    fs::remove_all(home + "/cfg");
    fs::create_directories(home + "/cfg");
    // Set explicitly, since create_directories under a zero umask leaves 0777.
    fs::permissions(home + "/cfg", fs::perms(0755));
    EXPECT_TRUE(makePrivateFolders(home + "/cfg/tarnwick/"));
    EXPECT_EQ(modeOf(home + "/cfg"), 0755u);
    EXPECT_EQ(modeOf(home + "/cfg/tarnwick"), 0700u);
    writeFile(home + "/file", "");
    // A regular file in the middle of the path is reported as false, without an exception.
    EXPECT_FALSE(makePrivateFolders(home + "/file/sub"));
    ::umask(before);
}

}  // namespace
