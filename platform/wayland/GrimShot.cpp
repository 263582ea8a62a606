/*
 * Runs the grim program as a child process, collects the binary PPM it writes to a pipe, and
 * checks the header in place so that the samples need no second copy. Both entry points go the
 * same way: clear the picture's size, fill its bytes with runGrim, then let readPpm set size,
 * layout and row start. Failures surface as exceptions, and the picture then still has size 0.
 */
#include "platform/wayland/GrimShot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Screens beyond 16K x 16K are not real; the bound keeps a bad header from
// asking for gigabytes.
constexpr int64_t kMaxSide = 1 << 15;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("The screen cannot be read: " + what);
}

// The header's next number, after whitespace and '#' comments.
int64_t headerNumber(const std::string_view bytes, size_t& at)
{
    for (;;) {
        while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at])) ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    int64_t value = 0;
    const size_t first = at;
    // Nine digits at most keep the value below 1,000,000,000; a longer run of digits leaves its
    // tail to be read as the next number.
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - first < 9)
        value = value * 10 + (bytes[at++] - '0');
    if (at == first) fail("grim's picture has a damaged header");
    return value;
}

// Runs grim with its standard output into a pipe and reads all of it; of
// one output alone when `output` names one.
void runGrim(bool withCursor, const std::string& output, PictureBytes& bytes)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child, apart from the copy that adddup2 makes
    // as its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) fail(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv = {const_cast<char*>("grim"), const_cast<char*>("-t"), const_cast<char*>("ppm")};
    if (withCursor) argv.push_back(const_cast<char*>("-c"));
    if (!output.empty()) {
        argv.push_back(const_cast<char*>("-o"));
        argv.push_back(const_cast<char*>(output.c_str()));
    }
    argv.push_back(const_cast<char*>("-"));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "grim", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now; were it still open, the read loop below would never
    // see the end of the stream. posix_spawnp returns its error number, so errno is not consulted.
    if (spawned != 0) {
        ::close(out[0]);
        if (spawned == ENOENT) fail("grim is not installed (Debian package grim)");
        fail(std::string("grim cannot be started (") + std::strerror(spawned) + ")");
    }
    // Straight into the picture's bytes, which keep their room for the next.
    bytes.size = 0;
    bool fits = true;
    for (;;) {
        // At least 1 MiB is kept free for each read. Room starts at 8 MiB or more and doubles, and
        // the loop counts on reserve keeping the bytes already read.
        if (bytes.capacity() - bytes.size < (size_t(1) << 20)) {
            try {
                bytes.reserve(std::max(bytes.capacity() * 2, size_t(8) << 20));
            } catch (const std::bad_alloc&) {
                // Leaving the loop instead of throwing here lets the pipe be closed and the child
                // reaped first.
                fits = false;
                break;
            }
        }
        const ssize_t n = ::read(out[0], bytes.data() + bytes.size, bytes.capacity() - bytes.size);
        if (n > 0) {
            bytes.size += size_t(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Tested before the exit status, because closing the pipe early can itself make grim fail.
    if (!fits) throw std::runtime_error("Out of system resources");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("grim failed");
}

}  // namespace

void readPpm(ShotPicture& picture)
{
    const std::string_view bytes(reinterpret_cast<const char*>(picture.bytes.data()), picture.bytes.size);
    if (bytes.substr(0, 2) != "P6") fail("grim's picture is not a binary PPM");
    size_t at = 2;
    // The three initialisers run in this order, each moving `at` on past its number.
    const int64_t width = headerNumber(bytes, at), height = headerNumber(bytes, at), maxval = headerNumber(bytes, at);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) fail("grim's picture has no usable size");
    if (maxval != 255) fail("grim's picture is not 8 bits per channel");
    ++at;  // the one whitespace byte before the samples
    const size_t pixels = size_t(width) * size_t(height);
    // The first test stops the unsigned subtraction from wrapping. For "P6\n2 2\n255\n" `at` is 11
    // here, and 2 x 2 pixels need 12 more bytes.
    if (at > bytes.size() || bytes.size() - at < pixels * 3) fail("grim's picture ends early");
    picture.width = int32_t(width);
    picture.height = int32_t(height);
    picture.layout = ShotPicture::Layout::Rgb;
    picture.rowsInBytes(at);
}

void GrimShot::take(bool, bool withCursor, ShotPicture& into)
{
    into.width = into.height = 0;
    runGrim(withCursor, {}, into.bytes);
    readPpm(into);
}

void GrimShot::takeOutput(const OutputPlace& output, const ScreenRect&, bool withCursor, ShotPicture& into)
{
    into.width = into.height = 0;
    // An empty name would be the whole desktop: never what was asked for.
    if (output.name.empty()) fail("the output has no name");
    runGrim(withCursor, output.name, into.bytes);
    readPpm(into);
}
