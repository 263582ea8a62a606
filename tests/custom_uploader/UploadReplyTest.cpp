#include <gtest/gtest.h>

#include "tests/custom_uploader/Uploaders.h"
#include "upload/custom/UploadReply.h"

namespace {

struct ReplyCase {
    const char* file;
    int status;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    UploadLinks expected;
};

TEST(UploadReply, ReadsTheLinksOrTheErrorFromRepliesLikeRealHosts)
{
    const QByteArray nested = R"({"data": {"files": [{"url": "https://shelf.example.test/i/k2.jpg",
        "thumb": "https://shelf.example.test/t/k2.jpg", "delete": "https://shelf.example.test/d/k2?key=9"}]}})";
    const ReplyCase cases[] = {
        {"json-api.sxcu",
         200,
         nested,
         {},
         {"https://shelf.example.test/i/k2.jpg",
          "https://shelf.example.test/t/k2.jpg",
          "https://shelf.example.test/d/k2?key=9",
          {}}},
        // The error body is read by ErrorMessage; the token it echoes is hidden.
        {"json-api.sxcu",
         401,
         R"({"error": {"message": "Token shelf-token-7f3a9c21e4 is not valid"}})",
         {},
         {{}, {}, {}, "Token *** is not valid"}},
        {"json-api.sxcu", 500, "<h1>Internal error</h1>", {}, {{}, {}, {}, "The host answered with status 500."}},
        // Success status, but no link where the file says.
        {"json-api.sxcu",
         200,
         R"({"data": {"files": []}})",
         {},
         {{},
          {},
          {},
          "The URL template found nothing in the host's reply: the JSON path data.files[0].url found nothing."}},
        {"older-token.sxcu", 403, R"({"message": "bad token token_5cd1e0a7b98f"})", {}, {{}, {}, {}, "bad token ***"}},
        {"older-token.sxcu", 200, R"({"url": "http://127.0.0.1:8099/f/a.jpg"})", {}, {"http://127.0.0.1:8099/f/a.jpg"}},
        {"binary-put.sxcu", 201, "https://bucket.example.test/o/a.jpg\n", {}, {"https://bucket.example.test/o/a.jpg"}},
        {"binary-put.sxcu", 200, "  \n", {}, {{}, {}, {}, "The URL template found nothing in the host's reply."}},
        {"text-regex.sxcu",
         200,
         "Uploaded: http://127.0.0.1:8099/p/Zx81\ndelete=Q7tk2\n",
         {},
         {"http://127.0.0.1:8099/p/Zx81", {}, "Q7tk2", {}}},
        // Optional links that find nothing stay empty.
        {"text-regex.sxcu", 200, "http://127.0.0.1:8099/p/Zx81", {}, {"http://127.0.0.1:8099/p/Zx81"}},
        {"older-regexlist.sxcu",
         200,
         "0,http://127.0.0.1:8099/q/Zz9,del/Zz9key",
         {},
         {"http://127.0.0.1:8099/q/Zz9", "http://127.0.0.1:8099/q/Zz9?thumb", "http://127.0.0.1:8099/del/Zz9key", {}}},
        {"xml-reply.sxcu",
         200,
         "<upload><links><original>https://xml.example.test/i/1.png</original>"
         "<thumb href='https://xml.example.test/t/1.png'/></links></upload>",
         {},
         {"https://xml.example.test/i/1.png", "https://xml.example.test/t/1.png"}},
        {"location-header.sxcu",
         201,
         "",
         {{"LOCATION", "https://go.example.test/i/7"}},
         {"https://go.example.test/i/7"}},
        {"older-location.sxcu",
         302,
         "moved",
         {{"Location", "http://127.0.0.1:8099/i/8"}},
         {"http://127.0.0.1:8099/i/8"}},
        {"older-location.sxcu", 200, "moved", {}, {{}, {}, {}, "The URL template found nothing in the host's reply."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.status << " " << c.body.toStdString());
        const UploaderFile f = uploader(c.file);
        ASSERT_TRUE(f.usable());
        HostReply reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.headers = c.headers;
        const UploadLinks links = readUploadReply(f, reply, QStringLiteral("a.jpg"));
        EXPECT_EQ(links.url, c.expected.url);
        EXPECT_EQ(links.thumbnailUrl, c.expected.thumbnailUrl);
        EXPECT_EQ(links.deletionUrl, c.expected.deletionUrl);
        EXPECT_EQ(links.error, c.expected.error);
    }
}

// The same replies through files of both spellings, on both sides of
// 13.7.1, with and without a URL: the link where its author meant it, and
// never a text that is not a link.
TEST(UploadReply, FilesOfEitherSpellingGiveTheLinkTheirAuthorsMeant)
{
    const QByteArray json = R"({"image": {"url": "https://gallery.example.test/i/Qx7.png"}})";
    const QByteArray script = R"J({"image": {"url": "javascript:alert(1)"}})J";
    const QString noLink = QStringLiteral("The host's reply holds no link.");
    const struct {
        const char* file;
        QByteArray body;
        QString url, error;
    } cases[] = {
        {"version-13.0.sxcu", json, "https://gallery.example.test/i/Qx7.png", {}},
        {"version-13.7.1.sxcu", json, "https://gallery.example.test/i/Qx7.png", {}},
        {"no-version-older.sxcu", json, "https://gallery.example.test/i/Qx7.png", {}},
        {"version-13.7.2.sxcu", json, "https://gallery.example.test/i/Qx7.png", {}},
        {"version-14.sxcu", json, "https://gallery.example.test/i/Qx7.png", {}},
        {"version-13.7.1.sxcu", script, {}, noLink},
        {"version-14.sxcu", script, {}, noLink},
        {"version-13.7.1.sxcu", R"({"image": {"url": "https://g.example.test/a b.png"}})", {}, noLink},
        {"version-13.7.2.sxcu", R"({"image": {"url": "https://g.example.test/a\u0007.png"}})", {}, noLink},
        // ErrorMessage still explains a reply without a link.
        {"version-13.7.1.sxcu", R"({"error": {"message": "Quota exceeded"}})", {}, "Quota exceeded"},
        {"bare-link-older.sxcu", "  https://drop.example.test/Zk3.png\r\n", "https://drop.example.test/Zk3.png", {}},
        {"bare-link-newer.sxcu", "https://drop.example.test/Zk3.png\n", "https://drop.example.test/Zk3.png", {}},
        {"bare-link-older.sxcu", "<html><body>Upload failed</body></html>", {}, noLink},
        {"bare-link-newer.sxcu", "https://drop.example.test/Zk3.png\n<script>x()</script>", {}, noLink},
        {"bare-link-newer.sxcu", "drop.example.test/Zk3.png", {}, noLink},
        {"bare-link-newer.sxcu", "\n", {}, "The URL template found nothing in the host's reply."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.body.toStdString());
        const UploaderFile f = uploader(c.file);
        ASSERT_TRUE(f.usable()) << f.problems.join(u'\n').toStdString();
        HostReply reply;
        reply.status = 200;
        reply.body = c.body;
        const UploadLinks links = readUploadReply(f, reply, QStringLiteral("a.png"));
        EXPECT_EQ(links.url, c.url);
        EXPECT_EQ(links.error, c.error);
    }
}

}  // namespace
