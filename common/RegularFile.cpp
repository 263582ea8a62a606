#include "common/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileRead readRegularFile(const std::string& path, std::size_t limit, std::size_t spare)
{
    using Outcome = RegularFileRead::Outcome;
    RegularFileRead r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.error = errno;
        r.outcome = errno == ENOENT || errno == ENOTDIR ? Outcome::Missing : Outcome::Failed;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        r.outcome = Outcome::NotRegular;
    } else if (std::size_t(st.st_size) > limit) {
        r.outcome = Outcome::TooLarge;
    } else {
        // One allocation of the right size: growing by doubling would cost
        // up to three times the file while it is read.
        r.bytes.reserve(std::size_t(st.st_size) + spare);
        r.outcome = Outcome::Read;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.error = errno;
                r.outcome = Outcome::Failed;
                break;
            }
            if (n == 0) break;
            if (r.bytes.size() + std::size_t(n) > limit) {  // grew while being read
                r.outcome = Outcome::TooLarge;
                break;
            }
            r.bytes.append(buf, std::size_t(n));
        }
        if (r.outcome != Outcome::Read) r.bytes = std::string();
    }
    ::close(fd);
    return r;
}
