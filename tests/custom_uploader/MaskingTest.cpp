#include <gtest/gtest.h>

#include "tests/custom_uploader/Uploaders.h"
#include "upload/custom/Masking.h"

namespace {

TEST(Masking, HidesEveryUrlsQueryValuesAndPassword)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"https://h/up?key=abc&x=1", "https://h/up?key=***&x=***"},
        {"failed: http://h/up?token=s3cr3t#frag, retry", "failed: http://h/up?token=***#frag, retry"},
        {"https://user:pw@h:8080/p?flag", "https://user:***@h:8080/p?***"},
        {"https://user@h/p", "https://user@h/p"},
        {"see \"https://a/?q=1\" and https://b/x?y=2", "see \"https://a/?q=***\" and https://b/x?y=***"},
        {"https://h/p/a@b", "https://h/p/a@b"},
        {"no link here ?a=b", "no link here ?a=b"},
    };
    for (const auto& c : cases) EXPECT_EQ(maskUrls(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Masking, HidesTheFilesValuesInAnyText)
{
    const UploaderFile f = readUploaderFile(R"({"RequestURL": "https://h/", "Body": "MultipartFormData",
        "FileFormName": "file", "URL": "{response}", "Headers": {"Authorization": "Bearer tok-9f8e7d6c5b",
        "X-Id": "42"}, "Arguments": {"key": "a+b/c=="}, "Parameters": {"sig": "sig-value"}})");
    const Masker masker(f);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"401: header was Bearer tok-9f8e7d6c5b", "401: header was ***"},
        {"unknown token tok-9f8e7d6c5b.", "unknown token ***."},
        {"key a+b/c== rejected, encoded a%2Bb%2Fc%3D%3D", "key *** rejected, encoded ***"},
        {"bad sig-value", "bad ***"},
        // Too short to tell from ordinary text.
        {"error 42", "error 42"},
        {"https://h/?k=other", "https://h/?k=***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(masker.mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// A host that echoes the request back: every secret it carried, as it was
// sent and in the forms replies escape it in.
TEST(Masking, HidesTheSecretsOfTheRequestAsSentInEveryForm)
{
    const UploaderFile f = readUploaderFile(R"({"Version": "14.0.0",
        "RequestURL": "https://bob:pa55word@h.example.test/up?key=url-token-31337&v=2", "Body": "Binary",
        "Headers": {"Authorization": "Basic {base64:alice:s3cret-pw}", "X-Token": "abc/def+ghi=="},
        "Parameters": {"sig": "p4r4m-sig"}, "URL": "{response}"})");
    ASSERT_TRUE(f.usable()) << f.problems.join(u'\n').toStdString();
    const PlanResult planned = planRequest(f, QStringLiteral("/tmp/shot.jpg"));
    ASSERT_TRUE(planned.plan);
    const Masker masker(f, &*planned.plan);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        // The request line as a 400 page shows it: the URL's own query and the parameters.
        {"bad request: PUT /up?key=url-token-31337&v=2&sig=p4r4m-sig", "bad request: PUT /up?key=***&v=2&sig=***"},
        // A JSON echo of the headers: the evaluated credential, '/' escaped.
        {R"({"authorization":"Basic YWxpY2U6czNjcmV0LXB3","x-token":"abc\/def+ghi=="})",
         R"({"authorization":"***","x-token":"***"})"},
        {"x-token=abc%2Fdef%2Bghi%3D%3D", "x-token=***"},
        // The credential decoded, whole or its password.
        {"unknown user alice:s3cret-pw", "unknown user ***"},
        {"wrong password s3cret-pw", "wrong password ***"},
        // The user:password@ of the RequestURL.
        {"login bob:pa55word refused", "login *** refused"},
        {"password pa55word refused", "password *** refused"},
        {R"({"url":"https:\/\/h.example.test\/up?key=url-token-31337"})",
         R"({"url":"https:\/\/h.example.test\/up?key=***"})"},
        {"url-token-31337 expired", "*** expired"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(masker.mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // Without the plan (a file that cannot be sent) the same secrets stay hidden.
    const Masker fileOnly(f);
    for (const char* secret : {"url-token-31337", "s3cret-pw", "YWxpY2U6czNjcmV0LXB3", "pa55word", "abc\\/def+ghi=="})
        EXPECT_FALSE(
            fileOnly.mask(QStringLiteral("echo: %1.").arg(QLatin1String(secret))).contains(QLatin1String(secret)))
            << secret;
}

TEST(Masking, PrintoutShowsTheRequestWithoutAnyValue)
{
    const struct {
        const char* file;
        QStringList lines;
        QStringList secrets;
    } cases[] = {
        {"json-api.sxcu",
         {"Method: POST", "URL: https://shelf.example.test/api/upload", "Header: Authorization: ***",
          "Header: X-Embed: ***", "Body: multipart/form-data", "Field: album = ***",
          "File field: file = shot.jpg (image/jpeg)"},
         {"shelf-token-7f3a9c21e4", "screens"}},
        {"parameters.sxcu",
         {"Method: POST", "URL: https://query.example.test/upload?mode=***&apikey=***&expiry=***",
          "Body: multipart/form-data", "File field: image = shot.jpg (image/jpeg)"},
         {"query-key-1123581321", "3600"}},
        {"binary-put.sxcu",
         {"Method: PUT", "URL: https://bucket.example.test/drop/shot.jpg", "Header: X-Api-Key: ***",
          "Body: the file, as image/jpeg"},
         {"bucket-key-31415926"}},
        {"form-urlencoded.sxcu",
         {"Method: POST", "URL: https://form.example.test/post",
          "Body: application/x-www-form-urlencoded (the file is not sent)", "Field: key = ***", "Field: title = ***"},
         {"form-secret-2718281828"}},
        {"random-base64.sxcu",
         {"Method: POST", "URL: https://us.mirror.example.test/up", "Header: Authorization: ***",
          "Body: multipart/form-data", "File field: file = shot.jpg (image/jpeg)"},
         {"dXNlcjpwYXNzLXdvcmQtOTg3Ng==", "pass-word-9876"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const UploaderFile f = uploader(c.file);
        const PlanResult r = planRequest(f, QStringLiteral("/tmp/shot.jpg"), [](qsizetype n) { return n - 1; });
        ASSERT_TRUE(r.plan);
        const Masker masker(f, &*r.plan);
        const QStringList lines = planPrintout(*r.plan, masker);
        EXPECT_EQ(lines, c.lines) << lines.join(u'\n').toStdString();
        for (const QString& secret : c.secrets) {
            EXPECT_FALSE(lines.join(u'\n').contains(secret)) << secret.toStdString();
            // The evaluated values are hidden in free text too.
            EXPECT_FALSE(masker.mask(QStringLiteral("host said: ") + secret).contains(secret)) << secret.toStdString();
        }
    }
}

}  // namespace
