// The tray program's single-instance lock: where it is, and reading it
// without Qt against a lock file that Qt itself wrote.
#include <gtest/gtest.h>

#include <QLockFile>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/InstanceLock.h"
#include "platform/InstanceLockPath.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

using Env = std::map<std::string, std::string>;

EnvLookup lookup(const Env& vars)
{
    return [&vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

std::string lockPathFor(const Env& vars)
{
    return instanceLockPath(chooseDisplaySystem(lookup(vars)), lookup(vars));
}

TEST(InstanceLockTest, PathIsTheRuntimeFolderAndTheSessionsDisplay)
{
    struct Case {
        Env env;
        std::string path;
    };
    const Case cases[] = {
        {{{"XDG_RUNTIME_DIR", "/run/t"}, {"DISPLAY", ":0"}}, "/run/t/tarnwick-:0.lock"},
        {{{"XDG_RUNTIME_DIR", "/run/t"}, {"DISPLAY", "/tmp/launch-x/org.xquartz:0"}},
         "/run/t/tarnwick-_tmp_launch-x_org.xquartz:0.lock"},
        {{{"XDG_RUNTIME_DIR", "/run/t"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         "/run/t/tarnwick-wl-wayland-1.lock"},
        {{{"XDG_RUNTIME_DIR", "/run/t"},
          {"DISPLAY", ":1"},
          {"WAYLAND_DISPLAY", "wayland-1"},
          {"QT_QPA_PLATFORM", "xcb"}},
         "/run/t/tarnwick-:1.lock"},
        // The tests' display system override leaves the lock where it was.
        {{{"XDG_RUNTIME_DIR", "/run/t"}, {"DISPLAY", ":0"}, {"TARNWICK_DISPLAY_SYSTEM", "qt"}},
         "/run/t/tarnwick-:0.lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(lockPathFor(c.env), c.path);
}

// Without XDG_RUNTIME_DIR the lock is in the folder Qt names (the one a
// running tray program of any version locked in), made private when missing.
TEST(InstanceLockTest, FallbackFolderIsQtsAndIsMadeForTheLock)
{
    ScratchFolder dir;
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const std::string& tmp : {dir.path().string(), dir.path().string() + "/"}) {
        SCOPED_TRACE(tmp);
        const std::string path = lockPathFor({{"TMPDIR", tmp}, {"DISPLAY", ":0"}});
        const std::string folder = path.substr(0, path.rfind('/'));
        std::filesystem::remove_all(folder);
        makeInstanceLockFolder(path);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        QLockFile lock(QString::fromStdString(path));
        ASSERT_TRUE(lock.tryLock(0));
        EXPECT_EQ(liveLockHolder(path), ::getpid());

        ::setenv("TMPDIR", tmp.c_str(), 1);
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString(), folder);
        ::unsetenv("TMPDIR");
    }
    if (!saved.empty()) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(InstanceLockTest, HolderIsTheLiveProcessOnTheFirstLine)
{
    ScratchFolder dir;
    const std::string path = dir / "tarnwick-:0.lock";
    auto write = [&](const std::string& text) { std::ofstream(path, std::ios::trunc) << text; };

    // A child that ended and was reaped: its id names no process any more.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ::waitpid(gone, nullptr, 0);
    // A child that lives while the cases run.
    const pid_t alive = fork();
    if (alive == 0) {
        ::pause();
        _exit(0);
    }

    struct Case {
        std::string text;
        std::optional<pid_t> holder;
    };
    const Case cases[] = {
        {std::to_string(alive) + "\ntarnwick\nhost\n", alive},
        {std::to_string(alive), alive},
        {std::to_string(gone) + "\ntarnwick\nhost\n", std::nullopt},
        {"", std::nullopt},
        {"garbage\n", std::nullopt},
        {" " + std::to_string(alive) + "\n", std::nullopt},
        {"0\n", std::nullopt},
        {"-1\n", std::nullopt},
        {"99999999999999999999\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        EXPECT_EQ(liveLockHolder(path), c.holder);
        EXPECT_EQ(heldByAnotherProcess(path), c.holder.has_value());
    }
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    EXPECT_FALSE(liveLockHolder(dir / "missing.lock"));
}

TEST(InstanceLockTest, QtsOwnLockFileIsReadAndOurOwnHoldDoesNotCount)
{
    ScratchFolder dir;
    const QString path = QString::fromStdString(dir / "tarnwick-:0.lock");
    QLockFile lock(path);
    ASSERT_TRUE(lock.tryLock(0));
    EXPECT_EQ(liveLockHolder(path.toStdString()), ::getpid());
    // The launcher execs the tray program in its own process: that is not
    // another program running.
    EXPECT_FALSE(heldByAnotherProcess(path.toStdString()));
    lock.unlock();
    EXPECT_FALSE(liveLockHolder(path.toStdString()));
}

}  // namespace
