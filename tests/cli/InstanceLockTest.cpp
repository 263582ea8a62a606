// Reading the tray program's single-instance lock without Qt, against a lock
// file that Qt itself wrote.
#include <gtest/gtest.h>

#include <QLockFile>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/InstanceLock.h"
#include "fixtures/ScratchFolder.h"

namespace {

TEST(InstanceLockTest, PathIsTheRuntimeFolderAndTheDisplayWithSlashesReplaced)
{
    ScratchFolder dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("DISPLAY", "/tmp/launch-x/org.xquartz:0", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(InstanceLockPath(), dir.path().string() + "/tarnwick-_tmp_launch-x_org.xquartz:0.lock");
    ::setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    EXPECT_EQ(InstanceLockPath(), dir.path().string() + "/tarnwick-wl-wayland-1.lock");
    ::unsetenv("WAYLAND_DISPLAY");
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
        EXPECT_EQ(LiveLockHolder(path), c.holder);
        EXPECT_EQ(HeldByAnotherProcess(path), c.holder.has_value());
    }
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    EXPECT_FALSE(LiveLockHolder(dir / "missing.lock"));
}

TEST(InstanceLockTest, QtsOwnLockFileIsReadAndOurOwnHoldDoesNotCount)
{
    ScratchFolder dir;
    const QString path = QString::fromStdString(dir / "tarnwick-:0.lock");
    QLockFile lock(path);
    ASSERT_TRUE(lock.tryLock(0));
    EXPECT_EQ(LiveLockHolder(path.toStdString()), ::getpid());
    // The launcher execs the tray program in its own process: that is not
    // another program running.
    EXPECT_FALSE(HeldByAnotherProcess(path.toStdString()));
    lock.unlock();
    EXPECT_FALSE(LiveLockHolder(path.toStdString()));
}

}  // namespace
