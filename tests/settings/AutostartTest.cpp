/*
 * Checks that switching autostart on writes a desktop entry with an exact text and that switching
 * it off deletes it. One call, setAutostart, does both, chosen by its first argument, and the
 * entry path is passed in so the tests can work in a scratch folder. The Exec value is tested from
 * two sides: against escapes worked out by hand, and by letting a desktop launcher start a real
 * script from the entry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/Autostart.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

TEST(Autostart, EntryIsWrittenInANewFolderAndDeletedSilently)
{
    ScratchFolder dir;
    const std::string entry = dir / "config/autostart/Tarnwick.desktop";
    setAutostart(true, entry, "/opt/tw/tarnwick");
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\nType=Application\nName=Tarnwick\n"
              "Exec=\"/opt/tw/tarnwick\"\nTryExec=/opt/tw/tarnwick\nIcon=org.tarnwick.Tarnwick\n"
              "Terminal=false\n");
    setAutostart(true, entry, "/opt/tw/tarnwick");  // written again, same text
    EXPECT_TRUE(std::filesystem::exists(entry));
    setAutostart(false, entry, "/opt/tw/tarnwick");
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_NO_THROW(setAutostart(false, entry, "/opt/tw/tarnwick"));
    // Here the parent folder is missing too, which must count as already switched off.
    EXPECT_NO_THROW(setAutostart(false, dir / "no/such/folder.desktop", "/x"));
}

TEST(Autostart, FailedWriteRaisesTheSpecifiedError)
{
    ScratchFolder dir;
    writeFile(dir / "file", "");
    ::mkdir((dir / "entry.desktop").c_str(), 0755);
    // The first path needs a folder below a regular file, the second names an existing folder
    // where the entry should go. Both must end in the same message.
    for (const std::string& entry : {dir / "file/autostart/Tarnwick.desktop", dir / "entry.desktop"}) {
        try {
            setAutostart(true, entry, "/opt/tw/tarnwick");
            ADD_FAILURE() << entry;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'Tarnwick'");
        }
    }
}

TEST(Autostart, EntryPathFollowsXdgConfigHome)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldXdg ? oldXdg : "";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(autostartEntryPath(), "/cfg/autostart/Tarnwick.desktop");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored, as the base-dir rules say
    EXPECT_EQ(autostartEntryPath(), "/home/u/.config/autostart/Tarnwick.desktop");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(autostartEntryPath(), "/home/u/.config/autostart/Tarnwick.desktop");
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(Autostart, ExecValueEscapesBothLayers)
{
    EXPECT_EQ(desktopExecValue("/a b/t"), "\"/a b/t\"");
    // The quote gets a backslash for the Exec quoting, then that backslash is doubled for the
    // string layer, so " ends up as \\".
    EXPECT_EQ(desktopExecValue("/a\"b"), "\"/a\\\\\"b\"");
    // A backslash is doubled by both layers: one becomes two, then four.
    EXPECT_EQ(desktopExecValue("/a\\b"), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(desktopExecValue("/$x`y`"), "\"/\\\\$x\\\\`y\\\\`\"");
    EXPECT_EQ(desktopExecValue("/100%f"), "\"/100%%f\"");
}

// An independent reader of desktop entries (GLib's, through `gio launch`)
// must start exactly the program at an awkward path; it loads the entry only
// when TryExec names an existing program, so that value is read back too.
// ("%" is left out: GLib checks the program exists before it expands the
// "%%" the rules ask for.)
TEST(Autostart, DesktopLauncherStartsTheProgramAtAnAwkwardPath)
{
    const char* names[] = {"plain",     "with space", "quote\"d",       "back\\slash",
                           "$HOME",     "`id`",       "semi;amp&pipe|", "it's",
                           "tab\there", "new\nline",  "(paren)*?#<>~",  "\xC3\xA9t\xC3\xA9"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScratchFolder dir;
        std::filesystem::create_directory(dir / name);
        const std::string program = dir / name + "/" + name;
        const std::string marker = dir / "started";
        // The script records $0, the path it was started by, so a wrongly unescaped path shows up
        // in the marker.
        writeFile(program, "#!/bin/sh\necho \"$0\" > '" + marker + "'\n");
        ::chmod(program.c_str(), 0755);
        const std::string entry = dir / "Tarnwick.desktop";
        setAutostart(true, entry, program);
        const std::string cmd = "cd '" + dir.path().string() + "' && gio launch ./Tarnwick.desktop >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(entry);
        // The launcher may return before the script has run, so this polls up to 200 times at 10
        // ms, about two seconds.
        for (int i = 0; i < 200 && readFile(marker).empty(); ++i) ::usleep(10000);
        EXPECT_EQ(readFile(marker), program + "\n") << readFile(entry);
    }
}

}  // namespace
