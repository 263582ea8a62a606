#pragma once
// An image file being written: created (or emptied) when opened, written
// with as few system calls as the kernel allows, closed on every path out.
// Failures raise std::runtime_error:
//   "Cannot create file \"<full path>\". <system text>"
//   "Stream write error. <system text>"   the disk (or pipe) took less than
//                                          asked, e.g. "No space left on device"

#include <string>
#include <sys/uio.h>
#include <vector>

// The path made absolute and normalised, as error texts and callers show it;
// the path as given when that fails.
std::string fullPath(const std::string& fileName);

class OutputFile {
public:
    // Creates the file or empties an existing one.
    explicit OutputFile(const std::string& fileName);
    // Writes to a descriptor the caller keeps open (standard output).
    static OutputFile borrow(int fd);
    OutputFile(OutputFile&& other) noexcept
        : fd_(other.fd_), owned_(other.owned_), removable_(other.removable_), path_(std::move(other.path_))
    {
        other.fd_ = -1;
        other.removable_ = false;
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Writes every byte of the pieces, in order; the pieces are used up.
    void write(std::vector<iovec>& pieces);
    // A close that fails (a delayed write error) is a write that failed.
    void close();
    // After a failed write: closes the file and removes it, so no cut-off
    // picture stays behind. Only a regular file this object created or
    // emptied is removed, never a device or a borrowed descriptor.
    void discard() noexcept;

private:
    OutputFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
    int fd_;
    bool owned_ = true;
    bool removable_ = false;
    std::string path_;
};
