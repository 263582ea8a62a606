// `tarnwick upload FILE --uploader NAME|PATH` against the scripted hosts, as
// a script would use it: a portable copy of the program (config.ini and
// uploaders/ beside it) prints the link, which serves the file, and exits 0;
// a host that refuses the token gives its ErrorMessage text on standard
// error, never the token, and exits 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>

#include "tests/custom_uploader/hosts/HostTable.h"
#include "tests/custom_uploader/hosts/ScriptedHost.h"

namespace {

namespace fs = std::filesystem;

struct CommandRun {
    int code = -1;
    std::string out, err;
};

class HostsCommand : public ::testing::TestWithParam<HostCase> {
protected:
    ScratchFolder folder;
    const fs::path dir = folder.path();
    const std::string capture = folder / kCaptureName;
    std::optional<TestHostCa> ca;

    void SetUp() override
    {
        for (const char* exe : {TARNWICK_CLI, TARNWICK_EXE}) fs::copy_file(exe, dir / fs::path(exe).filename());
        fs::create_directories(dir / "uploaders");
        fs::create_directories(dir / "config");
        writeFile(capture, captureBytes());
    }

    // config.ini trusting the test's CA when the host is an HTTPS one.
    void configure(const HostCase& c)
    {
        if (c.https) ca.emplace(dir / "ca");
        writeFile(dir / "config.ini", "[upload]\n" + (ca ? "cafile=" + ca->caFile() + "\n" : std::string()));
    }

    // The command line's program with `args`, without a display or a
    // running Tarnwick.
    CommandRun Run(const std::vector<std::string>& args) const
    {
        const std::string out = folder / "stdout", err = folder / "stderr", exe = folder / "tarnwick";
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
    }

    // The link printed on its own line serves the file that was sent.
    void expectLinkServesCapture(const CommandRun& r, const ScriptedHost& host) const
    {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(r.out.ends_with("\n")) << r.out;
        const std::string link = r.out.substr(0, r.out.size() - 1);
        EXPECT_EQ(link.rfind(host.base() + "/f/", 0), 0u) << link;
        EXPECT_TRUE(fetch(link, ca ? ca->caFile() : "") == captureBytes()) << "the link does not serve the file";
    }
};

TEST_P(HostsCommand, UploadPrintsTheLinkOrTheHostsError)
{
    const HostCase& c = GetParam();
    configure(c);
    const ScriptedHost host(c.kind, dir, c.hostToken, ca ? &*ca : nullptr);
    writeFile(dir / "uploaders" / c.uploader, uploaderFor(c.uploader, host.base()));

    const CommandRun r = Run({"upload", capture, "--uploader", c.uploader});

    EXPECT_EQ(host.uploads().size(), 1u);
    if (!c.error) {
        expectLinkServesCapture(r, host);
        return;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.fileToken), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsCommand, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An uploader file anywhere, named by its path, is used as it is.
TEST_F(HostsCommand, UploaderNamedByItsPath)
{
    const HostCase& c = kHostCases[0];
    configure(c);
    const ScriptedHost host(c.kind, dir, c.hostToken);
    const fs::path elsewhere = dir / "elsewhere" / c.uploader;
    fs::create_directories(elsewhere.parent_path());
    writeFile(elsewhere, uploaderFor(c.uploader, host.base()));

    expectLinkServesCapture(Run({"upload", capture, "--uploader", elsewhere.string()}), host);
    EXPECT_FALSE(fs::exists(dir / "uploaders" / c.uploader)) << "nothing is copied in";
}

}  // namespace
