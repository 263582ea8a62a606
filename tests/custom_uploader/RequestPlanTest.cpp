#include <gtest/gtest.h>

#include "tests/custom_uploader/Uploaders.h"
#include "upload/custom/RequestPlan.h"

namespace {

const QString kCapture = QStringLiteral("/home/u/shots/14.05.09.042 - 03-11-2026.jpg");

RequestPlan plan(const char* file, const QString& capture = kCapture)
{
    const PlanResult r = planRequest(uploader(file), capture, [](qsizetype n) { return n - 1; });
    EXPECT_TRUE(r.plan.has_value()) << file << ": " << r.problems.join(u'\n').toStdString();
    return r.plan.value_or(RequestPlan{});
}

struct PlanCase {
    const char* file;
    const char* method;
    const char* url;
    NamedValues headers;
    BodyKind body;
    const char* contentType;
    NamedValues fields;
    const char* fileField;
};

TEST(RequestPlan, BuildsTheRequestEachFileDescribes)
{
    const PlanCase cases[] = {
        {"json-api.sxcu",
         "POST",
         "https://shelf.example.test/api/upload",
         {{"Authorization", "shelf-token-7f3a9c21e4"}, {"X-Embed", "true"}},
         BodyKind::MultipartFormData,
         "multipart/form-data",
         {{"album", "screens"}},
         "file"},
        {"older-token.sxcu",
         "POST",
         "http://127.0.0.1:8099/upload.php",
         {},
         BodyKind::MultipartFormData,
         "multipart/form-data",
         {{"token", "token_5cd1e0a7b98f"}},
         "upload"},
        // The file's name becomes one encoded path segment.
        {"binary-put.sxcu",
         "PUT",
         "https://bucket.example.test/drop/14.05.09.042%20-%2003-11-2026.jpg",
         {{"X-Api-Key", "bucket-key-31415926"}},
         BodyKind::Binary,
         "image/jpeg",
         {},
         ""},
        // A Content-Type header names the binary body's type.
        {"location-header.sxcu",
         "POST",
         "https://go.example.test/new",
         {},
         BodyKind::Binary,
         "application/octet-stream",
         {},
         ""},
        {"form-urlencoded.sxcu",
         "POST",
         "https://form.example.test/post",
         {},
         BodyKind::FormUrlEncoded,
         "application/x-www-form-urlencoded",
         {{"key", "form-secret-2718281828"}, {"title", "A & B = c"}},
         ""},
        // Parameters join the query that is there; the fragment is never sent.
        {"parameters.sxcu",
         "POST",
         "https://query.example.test/upload?mode=direct&apikey=query-key-1123581321&expiry=3600",
         {},
         BodyKind::MultipartFormData,
         "multipart/form-data",
         {},
         "image"},
        {"random-base64.sxcu",
         "POST",
         "https://us.mirror.example.test/up",
         {{"Authorization", "Basic dXNlcjpwYXNzLXdvcmQtOTg3Ng=="}},
         BodyKind::MultipartFormData,
         "multipart/form-data",
         {},
         "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RequestPlan p = plan(c.file);
        EXPECT_EQ(p.method, QLatin1String(c.method));
        EXPECT_EQ(p.url, QLatin1String(c.url));
        EXPECT_EQ(p.headers, c.headers);
        EXPECT_EQ(p.body, c.body);
        EXPECT_EQ(p.contentType, QLatin1String(c.contentType));
        EXPECT_EQ(p.fields, c.fields);
        EXPECT_EQ(p.fileFieldName, QLatin1String(c.fileField));
        EXPECT_EQ(p.filePath, kCapture);
        EXPECT_EQ(p.fileName, "14.05.09.042 - 03-11-2026.jpg");
        EXPECT_EQ(p.fileContentType, "image/jpeg");
    }
}

TEST(RequestPlan, FormBodyIsTheEncodedArguments)
{
    EXPECT_EQ(plan("form-urlencoded.sxcu").formBody, "key=form-secret-2718281828&title=A%20%26%20B%20%3D%20c");
    EXPECT_TRUE(plan("json-api.sxcu").formBody.isEmpty());
}

TEST(RequestPlan, FileTypeFollowsTheExtension)
{
    const struct {
        const char* path;
        const char* type;
    } cases[] = {{"/a/b.JPEG", "image/jpeg"},
                 {"/a/b.bmp", "image/bmp"},
                 {"/a/b.png", "image/png"},
                 {"/a/b", "application/octet-stream"},
                 {"/a/b.jpg.txt", "application/octet-stream"}};
    for (const auto& c : cases) EXPECT_EQ(contentTypeForFile(QString::fromUtf8(c.path)), c.type) << c.path;
}

// What cannot stand in a URL is encoded; what is already encoded stays.
TEST(RequestPlan, UrlEncodesOnlyWhatCannotStandInIt)
{
    const QByteArray file = R"({"Version": "14.0.0", "Body": "Binary", "URL": "{response}", )"
                            R"("RequestURL": "https://h/a b/\"q\"<x>|z\\^`/%20é?x=1#frag"})";
    const PlanResult r = planRequest(readUploaderFile(file), QStringLiteral("/a.jpg"));
    ASSERT_TRUE(r.plan.has_value()) << r.problems.join(u'\n').toStdString();
    EXPECT_EQ(r.plan->url, "https://h/a%20b/%22q%22%3Cx%3E%7Cz%5C%5E%60/%20%C3%A9?x=1");
}

struct RefusedPlan {
    QByteArray file;
    const char* capture;
    const char* reason;
};

TEST(RequestPlan, RefusesWhatCannotBeSent)
{
    const QByteArray head = R"({"Version": "14.0.0", "Body": "Binary", "URL": "{response}", )";
    const RefusedPlan cases[] = {
        // The file's own reasons come back.
        {R"({"RequestMethod": "GET", "RequestURL": "https://h/", "Body": "Binary", "URL": "{response}"})", "/a.jpg",
         "RequestMethod GET is not supported"},
        // A name that would end a header line.
        {head + R"("RequestURL": "https://h/", "Headers": {"X-Name": "{filename}"}})", "/tmp/a\r\nX-Evil: 1.jpg",
         "the value of header X-Name has a line break"},
        // Templates may make a URL that is no http(s) address.
        {head + R"("RequestURL": "https://{filename}"})", "/tmp/ .jpg", "not an http:// or https:// address"},
        {head + R"("RequestURL": "http://"})", "/a.jpg", "not an http:// or https:// address"},
    };
    for (const auto& c : cases) {
        const PlanResult r = planRequest(readUploaderFile(c.file), QString::fromUtf8(c.capture));
        EXPECT_FALSE(r.plan.has_value()) << c.file.toStdString();
        ASSERT_EQ(r.problems.size(), 1) << r.problems.join(u'\n').toStdString();
        EXPECT_TRUE(r.problems[0].contains(QString::fromUtf8(c.reason))) << r.problems[0].toStdString();
    }
}

}  // namespace
