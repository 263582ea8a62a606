/*
 * Pins down the exact bytes a MultipartForm sends and the errors it raises. The tests build forms
 * at a fixed creation time, so that the boundary is known, add parts backed by files in the
 * fixture's temporary folder, and drain a reader from openBody() until it returns 0. The size the
 * reader announces must match what comes out, and one form can be opened again for a fresh reader.
 * The failure tests also check when an error appears: while a part is added, or while the body is
 * read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "upload/MultipartForm.h"
#include "upload/UploadErrors.h"

namespace {

// All fields differ and the small ones need leading zeros, so a swapped or unpadded field shows up
// in the boundary: 01 03 25 for the date, then 09 05 07 and 042 milliseconds.
const QDateTime kFixedTime(QDate(2025, 1, 3), QTime(9, 5, 7, 42));

std::string readWholeBody(const MultipartForm& form)
{
    const auto body = form.openBody();
    std::string out;
    // Larger than a file block, so the limit checked below comes from the reader and not from the
    // buffer.
    char buf[100000];
    while (const std::size_t n = body->read(buf, sizeof buf)) {
        EXPECT_LE(n, MultipartForm::Reader::kFileBlock);
        out.append(buf, n);
    }
    EXPECT_EQ(static_cast<std::int64_t>(out.size()), body->size());
    return out;
}

class FormTest : public ::testing::Test {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value, which a
        // function returning QString cannot do. The file is flushed and closed when f goes out of
        // scope.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FormTest, BoundaryIsTheLocalTimeOfCreation)
{
    MultipartForm form(kFixedTime);
    EXPECT_EQ(form.boundary(), "--------010325090507042");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=--------010325090507042");
    EXPECT_EQ(MultipartForm::boundaryFor(QDateTime(QDate(2031, 12, 30), QTime(23, 59, 58, 999))),
              "--------123031235958999");
}

TEST_F(FormTest, BodyHoldsThePartsInOrderAndEndsWithTheClosingLine)
{
    // The length is given because the data holds a zero byte, where a plain C string would end.
    const QByteArray data("\xff\xd8\xff\0tail", 8);
    const QString path = writeFile("a.jpg", data);
    MultipartForm form(kFixedTime);
    form.addFilePart("obrazek", path, "image/jpeg");
    // An empty value still gets its own part: the blank line after the header, then just the line
    // break that ends the value.
    form.addTextField("autor", "");
    form.addTextField("where", "iframe");
    const std::string b = "--------010325090507042";
    const std::string expected = "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"obrazek\"; filename=\"" +
                                 path.toStdString() + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + data.toStdString() +
                                 "\r\n" + "--" + b + "\r\nContent-Disposition: form-data; name=\"autor\"\r\n\r\n\r\n" +
                                 "--" + b + "\r\nContent-Disposition: form-data; name=\"where\"\r\n\r\niframe\r\n" +
                                 "--" + b + "--\r\n";
    EXPECT_EQ(readWholeBody(form), expected);
    // The same body again from its start, as a redirect needs.
    EXPECT_EQ(readWholeBody(form), expected);
}

TEST_F(FormTest, LengthOfBothHostsFormsIsKnownInAdvance)
{
    const QByteArray data(100000, 'x');  // several file blocks
    const QString path = writeFile("shot 12.00.00.000 - 01-02-2025.jpg", data);
    const auto L = path.size();
    const auto S = data.size();

    MultipartForm server0(kFixedTime);
    server0.addFilePart("obrazek", path, "image/jpeg");
    server0.addTextField("autor", "");
    server0.addTextField("opis", "");
    EXPECT_EQ(server0.openBody()->size(), 300 + L + S);
    EXPECT_EQ(static_cast<qsizetype>(readWholeBody(server0).size()), 300 + L + S);

    MultipartForm server1(kFixedTime);
    server1.addFilePart("fileupload", path, "image/jpeg");
    server1.addTextField("where", "iframe");
    server1.addTextField("type", "blank");
    server1.addTextField("aff", "");
    server1.addTextField("MAX_FILE_SIZE", "1548576");
    // A text part takes 72 bytes plus name and value, so where=iframe is 72 + 5 + 6 = 83. The sum
    // is 121 + 83 + 81 + 75 + 92 + 29 = 481.
    EXPECT_EQ(server1.openBody()->size(), 481 + L + S);
}

TEST_F(FormTest, NonAsciiCharactersOfPartTextsGoOutAsQuestionMarks)
{
    // The literal is split because the hex escape would otherwise swallow the "c" that follows it.
    const QString path = writeFile(QString::fromUtf8("zdj\xc4\x99"
                                                     "cie.jpg"),
                                   "x");
    MultipartForm form(kFixedTime);
    form.addFilePart("obrazek", path, "image/jpeg");
    // Three two-byte characters and a "w": each character, not each byte, becomes one question
    // mark.
    form.addTextField("opis", QString::fromUtf8("\xc5\xbc\xc3\xb3\xc5\x82w"));
    const std::string body = readWholeBody(form);
    EXPECT_NE(body.find("filename=\"" + QDir(dir.path()).filePath("zdj?cie.jpg").toStdString() + "\""),
              std::string::npos);
    EXPECT_NE(body.find("\r\n\r\n???w\r\n"), std::string::npos);
}

// A folder may hold any character; a name or value must never change the
// form's structure (a quote ending the file name early, a line break adding
// headers, a value ending its part).
TEST_F(FormTest, PartTextsCannotBreakTheFormsStructure)
{
    const QString folder = dir.filePath("a\"b\r\nX-Injected: 1\nc");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/shot.jpg";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const std::string b = "--------010325090507042";
    MultipartForm form(kFixedTime);
    form.addFilePart("file\"name", path, "image/jpeg");
    form.addTextField("v", "text--" + QString::fromStdString(b));  // not the delimiter: no line break before
    const std::string body = readWholeBody(form);
    EXPECT_NE(body.find("name=\"file%22name\"; filename=\"" + dir.path().toStdString() +
                        "/a%22b%0D%0AX-Injected: 1%0Ac/shot.jpg\"\r\n"),
              std::string::npos)
        << body;

    struct Refused {
        const char* name;
        QString value;
    };
    // The start of a value counts too, since the blank line ending the part's headers supplies the
    // line break before it.
    const Refused refused[] = {
        {"the delimiter after a line break", "a\r\n--" + QString::fromStdString(b) + "--"},
        {"the delimiter at the start", "--" + QString::fromStdString(b)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        try {
            form.addTextField("n", r.value);
            ADD_FAILURE() << "no error";
        } catch (const UploadError& e) {
            EXPECT_STREQ(e.what(), "The form field \"n\" contains the form's boundary.");
        }
    }
    EXPECT_EQ(readWholeBody(form), body);  // nothing was added
}

TEST_F(FormTest, MissingFileFailsWhenItsPartIsAdded)
{
    MultipartForm form(kFixedTime);
    const QString path = dir.filePath("gone.jpg");
    try {
        form.addFilePart("obrazek", path, "image/jpeg");
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path.toStdString() + "\". No such file or directory");
    }
    // A folder exists under its path, yet is refused with the same error type as a missing file.
    EXPECT_THROW(form.addFilePart("obrazek", dir.path(), "image/jpeg"), FileOpenError);
}

TEST_F(FormTest, FileThatShrinksWhileSentEndsWithNoDataToRead)
{
    const QString path = writeFile("big.jpg", QByteArray(3 * 32768, 'z'));
    MultipartForm form(kFixedTime);
    form.addFilePart("fileupload", path, "image/jpeg");
    const auto body = form.openBody();
    char buf[32768];
    body->read(buf, sizeof buf);  // the part head
    body->read(buf, sizeof buf);  // the first block of the file
    // Cuts the file to exactly what was already read, so the next read finds nothing while 65536
    // announced bytes are still due. Returning 0 there would look like a normal end.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 32768), 0);
    EXPECT_THROW(while (body->read(buf, sizeof buf)){}, NoDataToRead);
}

}  // namespace
