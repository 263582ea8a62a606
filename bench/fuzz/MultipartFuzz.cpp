// libFuzzer target for the multipart form writer. The input gives a file
// name and the names and values of text fields (NUL-separated). The body
// must parse back, by the rules a receiving server applies, into the same
// parts in order (names and file name as the writer's documented encoding
// makes them), its length must be the Content-Length announced, and a
// refused field must leave the form as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "upload/MultipartForm.h"
#include "upload/UploadErrors.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const QDateTime kTime(QDate(2025, 1, 3), QTime(9, 5, 7, 42));
const std::string kFileBytes("\xff\xd8\r\n--\r\n\xff\xd9", 10);

// What the writer promises for a quoted parameter.
std::string Encoded(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) out += c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    return out;
}

struct ParsedPart {
    std::string name, filename, content;
    bool hasFilename = false;
};

// Splits the body at its delimiters and reads each part's
// Content-Disposition, as a server's form parser does.
std::vector<ParsedPart> Parse(const std::string& body, const std::string& boundary)
{
    const std::string first = "--" + boundary + "\r\n", delimiter = "\r\n--" + boundary;
    Check(body.compare(0, first.size(), first) == 0);
    std::vector<ParsedPart> parts;
    size_t at = first.size();
    for (;;) {
        const size_t end = body.find(delimiter, at);
        Check(end != std::string::npos);
        const std::string part = body.substr(at, end - at);
        const size_t headEnd = part.find("\r\n\r\n");
        Check(headEnd != std::string::npos);
        const std::string head = part.substr(0, headEnd);
        ParsedPart p;
        p.content = part.substr(headEnd + 4);
        const std::string disposition = "Content-Disposition: form-data; name=\"";
        Check(head.compare(0, disposition.size(), disposition) == 0);
        size_t q = head.find('"', disposition.size());
        Check(q != std::string::npos);
        p.name = head.substr(disposition.size(), q - disposition.size());
        const std::string rest = head.substr(q + 1);
        if (rest.compare(0, 12, "; filename=\"") == 0) {
            const size_t close = rest.find('"', 12);
            Check(close != std::string::npos);
            p.hasFilename = true;
            p.filename = rest.substr(12, close - 12);
            Check(rest.substr(close + 1) == "\r\nContent-Type: image/jpeg");
        } else {
            Check(rest.empty());
        }
        parts.push_back(p);
        at = end + delimiter.size();
        if (body.compare(at, 4, "--\r\n") == 0) {
            Check(at + 4 == body.size());
            return parts;
        }
        Check(body.compare(at, 2, "\r\n") == 0);
        at += 2;
    }
}

std::string ReadBody(const MultipartForm& form)
{
    const auto reader = form.openBody();
    std::string out;
    char buffer[4096];
    while (const size_t n = reader->read(buffer, sizeof buffer)) out.append(buffer, n);
    Check(int64_t(out.size()) == reader->size());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    // The file's name: any bytes a folder entry may hold.
    std::string fileName = words[0].substr(0, 200);
    for (char& c : fileName)
        if (c == '/') c = '_';
    if (fileName.empty() || fileName == "." || fileName == "..") fileName = "shot.jpg";
    const QString path = dir.path() + "/" + QFile::decodeName(QByteArray::fromStdString(fileName));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(kFileBytes.data(), qint64(kFileBytes.size()));
    }

    MultipartForm form(kTime);
    try {
        form.addFilePart(QStringLiteral("obrazek"), path, QStringLiteral("image/jpeg"));
    } catch (const FileOpenError&) {  // a name that is not UTF-8 does not come back from QString
        QFile::remove(path);
        return 0;
    }
    std::vector<ParsedPart> expected{{"obrazek", toAsciiBytes(path), kFileBytes, true}};
    expected[0].filename = Encoded(expected[0].filename);
    for (size_t i = 1; i + 1 < words.size(); i += 2) {
        const QString name = QString::fromUtf8(words[i]), value = QString::fromUtf8(words[i + 1]);
        const std::string before = ReadBody(form);
        try {
            form.addTextField(name, value);
            expected.push_back({Encoded(toAsciiBytes(name)), {}, toAsciiBytes(value), false});
        } catch (const UploadError&) {
            Check(ReadBody(form) == before);
        }
    }
    const std::vector<ParsedPart> parsed = Parse(ReadBody(form), form.boundary());
    Check(parsed.size() == expected.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        Check(parsed[i].name == expected[i].name && parsed[i].hasFilename == expected[i].hasFilename);
        Check(parsed[i].filename == expected[i].filename && parsed[i].content == expected[i].content);
    }
    QFile::remove(path);
    return 0;
}
