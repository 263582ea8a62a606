/*
 * Hands bytes to wl-copy through a pipe on its standard input and turns its exit into success or
 * an exception. The order matters: spawn, close the read end, write everything, close the write
 * end so that wl-copy sees end of input, then wait. Only the wait is bounded by timeoutMs.
 */
#include "platform/wayland/WlCopy.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

std::runtime_error failure(const std::string& why)
{
    return std::runtime_error("Cannot put the image on the clipboard: " + why);
}

// Feeds the pipe; a reader that went away gives EPIPE here rather than a
// signal that ends the caller.
bool writeAll(int fd, const std::string& bytes)
{
    // The signal's disposition belongs to the whole process, so the caller's own is saved here and
    // put back before returning.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take less than it is offered, so each round goes on from where the last one
        // stopped.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    sigaction(SIGPIPE, &before, nullptr);
    return done == bytes.size();
}

// The child's exit status, or -1 when it had to be killed after timeoutMs.
int waitUpTo(pid_t child, int timeoutMs)
{
    // Polls every 10 ms: with 5000, about 500 sleeps pass before the kill. The waitpid after it
    // reaps the child, so no zombie stays.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (r < 0 && errno != EINTR) return 128;
        if (waited >= timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        const timespec tenth{0, 10'000'000};
        nanosleep(&tenth, nullptr);
    }
}

}  // namespace

void copyWithWlCopy(const std::string& bytes, const std::string& mimeType, int timeoutMs)
{
    int input[2];
    // Close-on-exec keeps the write end out of wl-copy, which would otherwise hold its own input
    // open and never reach its end.
    if (pipe2(input, O_CLOEXEC) != 0) throw failure(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // wl-copy's serving child keeps its streams: they must not be a
    // caller's pipe, which would then never end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "wl-copy", typeOption = "--type", type = mimeType;
    char* argv[] = {program.data(), typeOption.data(), type.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "wl-copy", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the read end gone, a dead child makes the write fail instead of blocking on
    // a full pipe.
    close(input[0]);
    if (spawned != 0) {
        close(input[1]);
        if (spawned == ENOENT) throw failure("wl-copy was not found; install the wl-clipboard package");
        throw failure("cannot run wl-copy: " + std::string(std::strerror(spawned)));
    }
    const bool fed = writeAll(input[1], bytes);
    close(input[1]);
    const int status = waitUpTo(child, timeoutMs);
    if (status == -1) throw failure("wl-copy did not finish");
    // A zero status alone is not enough: wl-copy may have stopped reading before it had all the
    // bytes.
    if (status != 0 || !fed) throw failure("wl-copy failed (exit status " + std::to_string(status) + ")");
}
