/*
 * Writes a list of memory pieces to a descriptor that is either opened here or borrowed. The
 * constructor opens, write may run repeatedly, and close reports late errors; after a failure,
 * discard removes the file. The destructor only closes what is still open and owned.
 */
#include "capture/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reason goes with the message: "disk full" and "I/O error" call for
// different steps by the user.
[[noreturn]] void fail(int err)
{
    std::string message = "Stream write error";
    // Zero means that writev took nothing without giving a reason.
    if (err != 0) message.append(". ").append(std::strerror(err));
    throw std::runtime_error(message);
}

}  // namespace

std::string fullPath(const std::string& fileName)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : p.lexically_normal().string();
}

OutputFile::OutputFile(const std::string& fileName)
    : fd_(open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)), path_(fileName)
{
    if (fd_ < 0) {
        // Saved at once, since building the message may change errno.
        const int err = errno;
        throw std::runtime_error("Cannot create file \"" + fullPath(fileName) + "\". " + std::strerror(err));
    }
    struct stat st {};
    removable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

OutputFile OutputFile::borrow(int fd)
{
    return OutputFile(fd, false);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0 && owned_) ::close(fd_);
}

void OutputFile::write(std::vector<iovec>& pieces)
{
    size_t first = 0;
    while (first < pieces.size()) {
        // The kernel refuses more than IOV_MAX pieces per call, so a tall picture takes several
        // rounds.
        const int count = int(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, &pieces[first], count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : 0);
        // Skip what was written; a short write resumes mid-piece.
        size_t done = size_t(n);
        while (first < pieces.size() && done >= pieces[first].iov_len) done -= pieces[first++].iov_len;
        // With pieces of 54 and 4000 bytes and 1054 written, the first is skipped and the second
        // resumes at byte 1000 with 3000 left.
        if (done > 0) {
            pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + done;
            pieces[first].iov_len -= done;
        }
    }
}

void OutputFile::close()
{
    const int fd = fd_;
    // Cleared before closing, so neither discard nor the destructor closes the number again after
    // a failure.
    fd_ = -1;
    if (!owned_) return;
    // On Linux the descriptor is already released when close reports EINTR, so this is no failure
    // and must not be retried.
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
}

void OutputFile::discard() noexcept
{
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    // Also reached after a failed close: fd_ is then -1, but removable_ still holds.
    if (removable_) ::unlink(path_.c_str());
    removable_ = false;
}
