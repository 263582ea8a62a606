#include "capture/ImageFiles.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"

namespace {

constexpr const char* kStreamWriteError = "Stream write error";

std::string FullPath(const std::string& fileName)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : p.lexically_normal().string();
}

// An open file that is closed on every path out of a writer.
class OutputFile {
public:
    // Creates the file or empties an existing one.
    explicit OutputFile(const std::string& fileName)
        : fd_(open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
    {
        if (fd_ < 0) {
            const int err = errno;
            throw std::runtime_error("Cannot create file \"" + FullPath(fileName) + "\". " +
                                     std::strerror(err));
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { if (fd_ >= 0) ::close(fd_); }

    // Writes every byte of the pieces, in order, with as few system calls as
    // the kernel allows; anything the disk does not take is an error.
    void write(std::vector<iovec>& pieces)
    {
        size_t first = 0;
        while (first < pieces.size()) {
            const int count = int(std::min<size_t>(pieces.size() - first, IOV_MAX));
            const ssize_t n = ::writev(fd_, &pieces[first], count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error(kStreamWriteError);
            // Skip what was written; a short write resumes mid-piece.
            size_t done = size_t(n);
            while (first < pieces.size() && done >= pieces[first].iov_len)
                done -= pieces[first++].iov_len;
            if (done > 0) {
                pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + done;
                pieces[first].iov_len -= done;
            }
        }
    }

    // A close that fails (a delayed write error) is a write that failed.
    void close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) throw std::runtime_error(kStreamWriteError);
    }

private:
    int fd_;
};

}  // namespace

void WriteBmpFile(const Image& image, const std::string& fileName)
{
    OutputFile file(fileName);
    if (!image.empty()) {
        const auto header = BmpHeader(image.width, image.height);
        std::vector<iovec> pieces;
        pieces.reserve(size_t(image.height) + 1);
        pieces.push_back({const_cast<uint8_t*>(header.data()), header.size()});
        for (int32_t y = image.height - 1; y >= 0; --y)
            pieces.push_back({const_cast<uint8_t*>(image.row(y)), image.stride});
        file.write(pieces);
    }
    file.close();
}

void WriteJpegFile(const Image& image, int quality, const std::string& fileName)
{
    // Encoded before the file is created, so an encoder failure leaves no
    // file. The buffer is kept for the next capture.
    thread_local std::vector<uint8_t> encoded;
    EncodeJpeg(image, quality, encoded);
    OutputFile file(fileName);
    if (!encoded.empty()) {
        std::vector<iovec> pieces{{encoded.data(), encoded.size()}};
        file.write(pieces);
    }
    file.close();
}
