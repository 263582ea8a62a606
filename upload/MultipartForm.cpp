#include "upload/MultipartForm.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "upload/FileBody.h"
#include "upload/UploadErrors.h"

namespace {

const char* const kCrLf = "\r\n";

std::int64_t fileSize(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw UploadError(std::string("Stream read error: ") + std::strerror(errno));
    return st.st_size;
}

// A name or file name inside the quotes of a Content-Disposition header:
// the characters that would end the quotes or the header line are
// percent-encoded, as browsers send them, so no part text can change the
// form's structure.
std::string quotedParameter(const QString& text)
{
    std::string out;
    for (const char c : toAsciiBytes(text)) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string toAsciiBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) bytes.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

MultipartForm::MultipartForm(const QDateTime& localNow) : boundary_(boundaryFor(localNow)) {}

MultipartForm::~MultipartForm()
{
    for (const Part& part : parts_)
        if (part.fd >= 0) ::close(part.fd);
}

std::string MultipartForm::boundaryFor(const QDateTime& localNow)
{
    return "--------" + localNow.toString(QStringLiteral("MMddyyHHmmsszzz")).toStdString();
}

void MultipartForm::addFilePart(const QString& fieldName, const QString& filePath, const QString& contentType,
                                const QString& fileName)
{
    const int fd = openFileForSending(filePath);
    const QString& sentName = fileName.isEmpty() ? filePath : fileName;
    parts_.push_back({"--" + boundary_ + kCrLf + "Content-Disposition: form-data; name=\"" +
                          quotedParameter(fieldName) + "\"; filename=\"" + quotedParameter(sentName) + "\"" + kCrLf +
                          "Content-Type: " + toAsciiBytes(contentType) + kCrLf + kCrLf,
                      fd});
}

void MultipartForm::addTextField(const QString& fieldName, const QString& value)
{
    // A value holding the delimiter would end its part early and smuggle in
    // parts of its own; it follows a line break, so it may start with it too.
    const std::string bytes = toAsciiBytes(value);
    if ((kCrLf + bytes).find(kCrLf + ("--" + boundary_)) != std::string::npos)
        throw UploadError("The form field \"" + quotedParameter(fieldName) + "\" contains the form's boundary.");
    parts_.push_back({"--" + boundary_ + kCrLf + "Content-Disposition: form-data; name=\"" +
                          quotedParameter(fieldName) + "\"" + kCrLf + kCrLf + bytes + kCrLf,
                      -1});
}

MultipartForm::Reader::Reader(int fd)
{
    segments_.push_back({{}, fd, fileSize(fd)});
    size_ = segments_.back().fileSize;
}

MultipartForm::Reader::Reader(std::string bytes)
{
    size_ = static_cast<std::int64_t>(bytes.size());
    segments_.push_back({std::move(bytes), -1, 0});
}

std::unique_ptr<MultipartForm::Reader> MultipartForm::openBody() const
{
    return std::make_unique<Reader>(boundary_, parts_);
}

MultipartForm::Reader::Reader(const std::string& boundary, const std::vector<Part>& parts)
{
    for (const Part& part : parts) {
        segments_.push_back({part.head, -1, 0});
        if (part.fd >= 0) {
            segments_.push_back({{}, part.fd, fileSize(part.fd)});
            segments_.push_back({kCrLf, -1, 0});
        }
    }
    segments_.push_back({"--" + boundary + "--" + kCrLf, -1, 0});
    for (const Segment& s : segments_) size_ += s.fd >= 0 ? s.fileSize : static_cast<std::int64_t>(s.text.size());
}

std::size_t MultipartForm::Reader::read(char* buffer, std::size_t capacity)
{
    while (current_ < segments_.size()) {
        const Segment& seg = segments_[current_];
        const std::int64_t length = seg.fd >= 0 ? seg.fileSize : static_cast<std::int64_t>(seg.text.size());
        const std::int64_t left = length - offset_;
        if (left <= 0) {
            ++current_;
            offset_ = 0;
            continue;
        }
        if (seg.fd < 0) {
            const std::size_t n = std::min<std::size_t>(capacity, static_cast<std::size_t>(left));
            std::memcpy(buffer, seg.text.data() + offset_, n);
            offset_ += static_cast<std::int64_t>(n);
            return n;
        }
        const std::size_t want = std::min({capacity, kFileBlock, static_cast<std::size_t>(left)});
        ssize_t got;
        do {
            got = ::pread(seg.fd, buffer, want, offset_);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw UploadError(std::string("Stream read error: ") + std::strerror(errno));
        if (got == 0) throw NoDataToRead();
        offset_ += got;
        return static_cast<std::size_t>(got);
    }
    return 0;
}
