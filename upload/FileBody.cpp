/*
 * Opens a file for sending and holds its descriptor for as long as the body lives, handing it to
 * each reader that openBody() makes.
 */
#include "upload/FileBody.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "upload/UploadErrors.h"

int openFileForSending(const QString& filePath)
{
    const QByteArray nativePath = QFile::encodeName(filePath);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    // Copied at once, since later calls may overwrite errno.
    int err = errno;
    if (fd >= 0) {
        // A folder opens fine on POSIX but cannot be sent as a file.
        struct stat st {};
        // Only a proven folder is refused; if fstat() itself fails, the descriptor is still
        // returned.
        if (!(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) return fd;
        ::close(fd);
        // open() succeeded here and left no error, so the message's reason is supplied by hand.
        err = EISDIR;
    }
    throw FileOpenError("Cannot open file \"" + filePath.toStdString() + "\". " + std::strerror(err));
}

FileBody::FileBody(const QString& filePath) : fd_(openFileForSending(filePath)) {}

FileBody::~FileBody()
{
    ::close(fd_);
}

std::unique_ptr<MultipartForm::Reader> FileBody::openBody() const
{
    return std::make_unique<MultipartForm::Reader>(fd_);
}
