/*
 * Checks a link, builds a file URL, and runs the opener as a child process. A successful
 * startOpener leaves a child that must be collected once, either by waitForOpener, which blocks,
 * or by repeated openerEnded calls until one returns true.
 */
#include "common/DesktopOpener.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "common/PercentEncoding.h"

extern char** environ;

namespace {

constexpr const char* kOpener = "xdg-open";

}  // namespace

bool openableLink(const std::string& link)
{
    if (link.rfind("https://", 0) != 0 && link.rfind("http://", 0) != 0) return false;
    // Read as unsigned, bytes from 0x80 up pass; as negative chars they would count as control
    // characters.
    for (const unsigned char c : link)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string fileUrl(const std::string& absolutePath)
{
    // A path is text as it is, never already encoded: '%' is encoded too.
    return "file://" + percentEncoded(absolutePath, "%#?;[]\"<>\\^`{|}");
}

std::string startOpener(const std::string& target, pid_t& pid)
{
    std::string program = kOpener;
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // posix_spawnp returns its error number, so the text comes from rc and not from errno.
    if (const int rc = posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ); rc != 0)
        return std::string("cannot run ") + kOpener + ": " + std::strerror(rc);
    return {};
}

namespace {

// What a wait on the opener found: nothing, or what went wrong.
std::string waited(pid_t got, int status)
{
    if (got < 0) return std::string(kOpener) + ": " + std::strerror(errno);
    // An exit with 3 reads "status 3"; an opener ended by a signal has no exit status and reads
    // -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::string(kOpener) + " failed (status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return {};
}

}  // namespace

std::string waitForOpener(pid_t pid)
{
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    return waited(got, status);
}

bool openerEnded(pid_t pid, std::string& why)
{
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
    // With WNOHANG, 0 means the child still runs; why is left untouched.
    if (got == 0) return false;
    why = waited(got, status);
    return true;
}
