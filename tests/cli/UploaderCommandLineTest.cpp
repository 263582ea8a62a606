// The launcher hands `upload` and `uploader` to the tray program, which runs
// them with no display at all: a portable copy of both programs in a
// scratch folder, run with DISPLAY and WAYLAND_DISPLAY unset.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/upload/TestServer.h"

namespace fs = std::filesystem;

namespace {

class UploaderCommandLineTest : public ::testing::Test {
protected:
    ScratchFolder dir;

    void SetUp() override
    {
        fs::copy_file(TARNWICK_EXE, dir.path() / "tarnwick");
        fs::copy_file(TARNWICK_TRAY_EXE, dir.path() / "tarnwick-tray");
        writeFile(dir / "host.sxcu", R"({"Version": "14.0.0", "Name": "Host", "RequestURL": "https://h.example.test/up",
            "Headers": {"Authorization": "tok-abcdef123456"}, "Body": "Binary", "URL": "{response}"})");
    }
    // Standard output and error together, then "exit N".
    std::string run(const std::string& args, const std::string& wrapper = "")
    {
        return shell("cd '" + dir.path().string() + "' && " + wrapper +
                     " env -u DISPLAY -u WAYLAND_DISPLAY ./tarnwick " + args + " 2>&1; echo \"exit $?\"");
    }
};

TEST_F(UploaderCommandLineTest, RunWithoutADisplay)
{
    const std::string folder = dir / "uploaders";
    EXPECT_EQ(run("uploader add host.sxcu"), "Added host.sxcu in " + folder + ".\nexit 0\n");
    EXPECT_EQ(run("uploader list"), "Uploaders in " + folder + " (* chosen):\n  host.sxcu  Host\nexit 0\n");
    const std::string check = run("uploader check host");
    EXPECT_NE(check.find("Header: Authorization: ***\n"), std::string::npos) << check;
    EXPECT_EQ(check.find("tok-abcdef123456"), std::string::npos) << check;
    EXPECT_NE(check.find("exit 0\n"), std::string::npos) << check;
    EXPECT_EQ(run("upload missing.jpg --uploader host"), "Cannot read missing.jpg.\nexit 1\n");
    EXPECT_EQ(run("uploader list extra").rfind("tarnwick: uploader list takes no arguments\n", 0), 0u);
}

// A host's reply with terminal control sequences in its status line and
// body (retitle the window, clear the screen, colours): the error on
// standard error shows them escaped, never as the bytes themselves.
TEST_F(UploaderCommandLineTest, HostTextReachesTheTerminalEscaped)
{
    TestServer host;
    host.script(
        "HTTP/1.1 500 \x1b]0;owned\x07\x1b[2J\x9b"
        "31m",
        {"Content-Type: text/plain"}, "oops\x1b[31m");
    writeFile(dir / "config.ini", "[settings]\nserver=1\n[upload]\nserver1=" + host.host().toStdString() + "\n");
    writeFile(dir / "shot.jpg", "\xff\xd8\xff jpeg");
    const std::string out = run("upload shot.jpg");
    EXPECT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x9b'), std::string::npos) << out;
    EXPECT_NE(out.find("\\e]0;owned\\a\\e[2J"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("exit 1\n")) << out;
}

// A FIFO in the folder, or a link to one, must not stall the commands: they
// list it with the reason. `timeout` ends a stalled command, which fails here.
TEST_F(UploaderCommandLineTest, AFifoInTheFolderIsSkippedNotWaitedOn)
{
    run("uploader add host.sxcu");
    ASSERT_EQ(::mkfifo((dir / "uploaders/pipe.sxcu").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("../fifo", (dir / "uploaders/link.sxcu").c_str()), 0);
    const std::string folder = dir / "uploaders";
    EXPECT_EQ(run("uploader list", "timeout 30"),
              "Uploaders in " + folder +
                  " (* chosen):\n"
                  "  host.sxcu  Host\n"
                  "  link.sxcu   (cannot be used: cannot be read: not a regular file)\n"
                  "  pipe.sxcu   (cannot be used: cannot be read: not a regular file)\n"
                  "exit 0\n");
    const std::string check = run("uploader check link", "timeout 30");
    EXPECT_NE(check.find("not a regular file"), std::string::npos) << check;
    EXPECT_EQ(check.find("exit 124"), std::string::npos) << check;
}

}  // namespace
