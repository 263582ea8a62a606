#include "common/ReplaceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& step, const std::string& path, int err)
{
    throw std::runtime_error(step + " " + path + ": " + std::strerror(err));
}

bool writeAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

void replaceFileContents(const std::string& path, const std::string& text, unsigned mode)
{
    namespace fs = std::filesystem;
    // A symbolic link stays one: the file it points at gets the new text.
    std::error_code ec;
    fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : fs::path(path);
    if (ec) target = path;

    // The existing file's own protection counts, although a rename would
    // only need the folder's: open it for writing without changing it.
    std::optional<struct stat> old;
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (probe >= 0) {
        struct stat st {};
        bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
        ::close(probe);
        if (!regular) fail("not a regular file:", target, EINVAL);
        old = st;
    } else if (errno != ENOENT) {
        fail("cannot open", target, errno);
    }

    // A random suffix, not a counter: two threads or processes saving at once
    // pick different names without shared state, and O_EXCL settles the rest.
    std::random_device random;
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Appended rather than "." + string: GCC 12 gives a false -Wrestrict on that form.
        std::string name = ".";
        name.append(target.filename().string()).append(".new-").append(std::to_string(::getpid()));
        name.append("-").append(std::to_string(random()));
        temp = (folder / name).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? mode : 0666);
        if (fd < 0 && errno != EEXIST) fail("cannot create", temp, errno);
    }
    if (fd < 0) fail("cannot create", temp, EEXIST);

    int err = 0;
    // Only a privileged process can keep the old owner; others keep theirs.
    if (old && ::fchown(fd, old->st_uid, old->st_gid) != 0) errno = 0;
    const unsigned finalMode = mode ? mode : old ? old->st_mode & 07777 : 0;
    if (finalMode && ::fchmod(fd, finalMode) != 0) err = errno;
    if (!err && !writeAll(fd, text)) err = errno ? errno : EIO;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        fail("cannot write", target, err);
    }
    // Make the rename itself durable; a failure here no longer risks the text.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}
