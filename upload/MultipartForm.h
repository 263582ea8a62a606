#pragma once
// A multipart/form-data body (RFC 2388) made of file and text parts. Its
// length is known before sending, and it is produced piece by piece while it
// is sent, so an image file is never held whole in memory.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MultipartForm {
public:
    // The boundary is fixed here from the given local time.
    explicit MultipartForm(const QDateTime& localNow = QDateTime::currentDateTime());
    ~MultipartForm();
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;

    // "--------" and the time as "mmddyyhhnnsszzz".
    static std::string boundaryFor(const QDateTime& localNow);

    const std::string& boundary() const { return boundary_; }
    std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }

    // Opens the file at once (FileOpenError when it cannot be); it stays open
    // until the form is destroyed. The filename parameter is `fileName`, or
    // when that is empty the path whole, as given. In names and file names
    // '"', CR and LF go out as %22, %0D and %0A, as browsers send them.
    void addFilePart(const QString& fieldName, const QString& filePath, const QString& contentType,
                     const QString& fileName = {});
    // Refuses (UploadError) a value that holds the form's delimiter.
    void addTextField(const QString& fieldName, const QString& value);

    // Streams the body from its beginning; the file sizes are taken now.
    class Reader;
    std::unique_ptr<Reader> openBody() const;

    struct Part {
        std::string head;  // header lines, or for a text part the whole part
        int fd = -1;       // the open file of a file part
    };

private:
    std::string boundary_;
    std::vector<Part> parts_;
};

class MultipartForm::Reader {
public:
    static constexpr std::size_t kFileBlock = 32768;

    Reader(const std::string& boundary, const std::vector<Part>& parts);
    // A body that is one open file, whole (the fd stays the caller's).
    explicit Reader(int fd);
    // A body that is these bytes.
    explicit Reader(std::string bytes);

    std::int64_t size() const { return size_; }

    // Copies the next piece of the body (at most `capacity` bytes, file
    // data at most one block) and returns its length; 0 at the end.
    // Throws NoDataToRead when a file has become shorter than counted.
    std::size_t read(char* buffer, std::size_t capacity);

private:
    struct Segment {
        std::string text;  // literal bytes, or
        int fd = -1;       // file bytes [0, fileSize)
        std::int64_t fileSize = 0;
    };
    std::vector<Segment> segments_;
    std::int64_t size_ = 0;
    std::size_t current_ = 0;
    std::int64_t offset_ = 0;  // within the current segment
};

// Each UTF-16 unit of a part text as one byte: ASCII as itself, anything
// else as '?'.
std::string toAsciiBytes(const QString& text);
