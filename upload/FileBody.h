#pragma once
// A file sent whole as a request's body (a custom uploader's Binary body).
// The file is opened at once and stays open until the body is destroyed, so
// each send (a redirect may send it again) reads the same file from its start.

#include <QString>
#include <memory>

#include "upload/MultipartForm.h"

// Opens a file to be sent; throws FileOpenError ("Cannot open file ...") when
// it cannot be opened or is a folder.
int openFileForSending(const QString& filePath);

class FileBody {
public:
    explicit FileBody(const QString& filePath);
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    // Streams the file from its beginning; its size is taken now.
    std::unique_ptr<MultipartForm::Reader> openBody() const;

private:
    int fd_;
};
