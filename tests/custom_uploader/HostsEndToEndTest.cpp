// Custom uploaders as a user meets them: with server=2 and an uploader file
// in uploaders/ beside config.ini, Print Screen sends the capture through
// that file to a scripted host, and the link it returns reaches the
// clipboard and serves the captured file. A host that refuses the token
// shows its ErrorMessage text in the error box, never the token, and the
// capture stays on disk.
#include <gtest/gtest.h>

#include <optional>

#include "tests/custom_uploader/hosts/HostTable.h"
#include "tests/custom_uploader/hosts/ScriptedHost.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/WaitFor.h"

namespace {

class HostsEndToEnd : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostsEndToEnd, PrintScreenUploadsThroughTheChosenUploader)
{
    const HostCase& c = GetParam();
    ProgramDriver app;
    std::optional<TestHostCa> ca;
    if (c.https) ca.emplace(app.dir() / "ca");
    const ScriptedHost host(c.kind, app.dir(), c.hostToken, ca ? &*ca : nullptr);
    fs::create_directories(app.dir() / "uploaders");
    writeFile(app.dir() / "uploaders" / c.uploader, uploaderFor(c.uploader, host.base()));
    app.writeConfig(
        "server=2\ncopylink=1\nshowwindow=0\nstartwindows=0\n"
        "[general]\nfiletype=1\nuploadscreen=1\n"
        "[upload]\nuploader=" +
        std::string(c.uploader) + "\n" + (ca ? "cafile=" + ca->caFile() + "\n" : ""));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    app.pressKeys("Print");
    if (c.error) {
        ASSERT_TRUE(waitFor([&] { return app.messageBoxShown(); }, 20000)) << "no error box";
        const std::string text = app.messageBoxText();
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        EXPECT_EQ(text.find(c.fileToken), std::string::npos) << text;
        app.pressKeys("Return");
        EXPECT_TRUE(waitFor([&] { return !app.messageBoxShown(); }));
        EXPECT_EQ(host.uploads().size(), 1u);
        const auto shots = app.captures();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(readFile(shots[0]).substr(0, 3), "\xff\xd8\xff") << "the capture is kept whole";
        EXPECT_EQ(app.waitExit(300), -1) << "the program must still run";
        return;
    }
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with(host.base() + "/f/"); }, 20000))
        << "clipboard: " << app.clipboard();
    const auto shots = app.captures();
    ASSERT_EQ(shots.size(), 1u);
    const std::string served = fetch(app.clipboard(), ca ? ca->caFile() : "");
    EXPECT_FALSE(served.empty());
    EXPECT_TRUE(served == readFile(shots[0])) << served.size() << " bytes served";
    EXPECT_EQ(host.uploads().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsEndToEnd, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
