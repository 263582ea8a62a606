// The launcher hands `upload` and `uploader` to the tray program, which runs
// them with no display at all: a portable copy of both programs in a
// scratch folder, run with DISPLAY and WAYLAND_DISPLAY unset.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/Commands.h"
#include "fixtures/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class UploaderCommandLineTest : public ::testing::Test {
protected:
    ScratchFolder dir;

    void SetUp() override
    {
        fs::copy_file(TARNWICK_EXE, dir.path() / "tarnwick");
        fs::copy_file(TARNWICK_TRAY_EXE, dir.path() / "tarnwick-tray");
        WriteFile(dir / "host.sxcu", R"({"Version": "14.0.0", "Name": "Host", "RequestURL": "https://h.example.test/up",
            "Headers": {"Authorization": "tok-abcdef123456"}, "Body": "Binary", "URL": "{response}"})");
    }
    // Standard output and error together, then "exit N".
    std::string run(const std::string& args)
    {
        return Shell("cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ./tarnwick " + args +
                     " 2>&1; echo \"exit $?\"");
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

}  // namespace
