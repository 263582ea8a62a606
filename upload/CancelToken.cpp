/*
 * Keeps a stop request twice: as a flag that check() tests and as an eventfd counter that wakes
 * poll().
 */
#include "upload/CancelToken.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

#include "upload/UploadErrors.h"

CancelToken::CancelToken() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ < 0) throw std::runtime_error(std::string("Cannot create an event: ") + std::strerror(errno));
}

CancelToken::~CancelToken()
{
    ::close(fd_);
}

void CancelToken::cancel()
{
    // Set before the write, so a thread woken by the eventfd already finds check() throwing.
    cancelled_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(fd_, &one, sizeof one);
}

void CancelToken::reset()
{
    std::uint64_t value;
    // One read zeroes the counter; the next fails with EAGAIN on this non-blocking descriptor,
    // ending the loop.
    while (::read(fd_, &value, sizeof value) > 0) {}
    cancelled_ = false;
}

void CancelToken::check() const
{
    if (cancelled_) throw UploadCancelled();
}
