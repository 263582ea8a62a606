// The shipped PHP receiver under each of its launchers (PHP's own server and
// nginx with PHP-FPM): its multipart parser must read every field and the
// file exactly as Tarnwick sends them, and the link it hands out must be the
// one Tarnwick's host client cuts out of the page.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "tests/upload/ReceiverProcess.h"
#include "tests/upload/TestServer.h"
#include "upload/HostClients.h"
#include "upload/TextBetween.h"

namespace {

constexpr int kLimit = 200000;

class ReceiverTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        store = root.filePath("store");
        receiver = start({});
        ASSERT_TRUE(receiver->ready()) << "the receiver did not start";
    }

    std::unique_ptr<ReceiverProcess> start(ReceiverProcess::Settings settings)
    {
        settings.emplace_back("TARNWICK_RECEIVER_MAX_BYTES", QString::number(kLimit));
        return std::make_unique<ReceiverProcess>(GetParam(), store, settings);
    }

    QString host() const { return receiver->host(); }

    QString writeFile(const char* name, const QByteArray& bytes)
    {
        const QString path = root.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QStringList stored() const { return QDir(store).entryList(QDir::Files); }

    QTemporaryDir root;
    QString store;
    std::unique_ptr<ReceiverProcess> receiver;
    HttpClient http;
};

TEST_P(ReceiverTest, ReadsEveryFieldAndTheFileAndSendsTheLinkBack)
{
    const QByteArray image = jpegLikeBytes(150000);
    const QString path = writeFile("10.11.12.013 - 03-11-2024.jpg", image);

    // The reply page itself, to see what PHP's parser read.
    MultipartForm form;
    form.addFilePart("fileupload", path, "image/jpeg");
    for (const auto& [name, value] :
         {std::pair{"where", "iframe"}, {"type", "blank"}, {"aff", ""}, {"MAX_FILE_SIZE", "1548576"}})
        form.addTextField(name, value);
    const QString page = http.postForm("http://" + host() + "/", form);
    const auto echo =
        textBetween(u"<script type=\"application/json\" id=\"echo\">", u"</script>", page.toStdU16String());
    ASSERT_TRUE(echo) << page.toStdString();
    const QJsonObject received = QJsonDocument::fromJson(QString::fromStdU16String(*echo).toUtf8()).object();
    EXPECT_EQ(received["fields"].toObject().toVariantMap(),
              (QVariantMap{{"where", "iframe"}, {"type", "blank"}, {"aff", ""}, {"MAX_FILE_SIZE", "1548576"}}));
    const QJsonObject file = received["file"].toObject();
    EXPECT_EQ(file["name"].toString(), "10.11.12.013 - 03-11-2024.jpg");  // PHP keeps the base name
    EXPECT_EQ(file["type"].toString(), "image/jpeg");
    EXPECT_EQ(file["size"].toInt(), image.size());

    ASSERT_EQ(stored().size(), 1);
    QFile kept(QDir(store).filePath(stored()[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), image);

    // The host client finds the link, and the link serves the same bytes.
    const UploadResult r = uploadToServer1(http, host(), path);
    EXPECT_EQ(r.errorMessage, "");
    const QString linkPattern =
        "^http://127\\.0\\.0\\.1:" + QString::number(receiver->port()) + "/i/[0-9a-f]{32}\\.jpg$";
    EXPECT_TRUE(QRegularExpression(linkPattern).match(r.link).hasMatch()) << r.link.toStdString();
    const std::string served = rawGet(receiver->port(), r.link.mid(r.link.indexOf("/i/")).toStdString());
    const std::size_t bodyAt = served.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_NE(served.substr(0, bodyAt).find("Content-Type: image/jpeg"), std::string::npos);
    EXPECT_EQ(served.substr(bodyAt + 4), image.toStdString());
}

TEST_P(ReceiverTest, RefusesWhatIsNotAJpegOrTooLarge)
{
    UploadResult r = uploadToServer1(http, host(), writeFile("fake.jpg", "<?php echo 1; ?>"));
    EXPECT_EQ(r.link, "");
    EXPECT_TRUE(hasStatus(r.errorMessage.toStdString(), "415 Unsupported Media Type")) << r.errorMessage.toStdString();

    r = uploadToServer1(http, host(), writeFile("big.jpg", jpegLikeBytes(kLimit + 1)));
    EXPECT_EQ(r.link, "");
    EXPECT_TRUE(hasStatus(r.errorMessage.toStdString(), "413 ")) << r.errorMessage.toStdString();

    // Far over PHP's own limit too.
    r = uploadToServer1(http, host(), writeFile("huge.jpg", jpegLikeBytes(3 * kLimit + 2000000)));
    EXPECT_TRUE(hasStatus(r.errorMessage.toStdString(), "413 ")) << r.errorMessage.toStdString();

    EXPECT_EQ(stored(), QStringList());
}

TEST_P(ReceiverTest, ServesOnlyStoredNames)
{
    ASSERT_EQ(uploadToServer1(http, host(), writeFile("a.jpg", jpegLikeBytes(1000))).errorMessage, "");
    for (const char* target : {"/i/../index.php", "/index.php", "/run.sh", "/serve.sh", "/i/%2e%2e/index.php",
                               "/i/0123456789abcdef0123456789abcdef.jpg", "/i/x.jpg"})
        EXPECT_TRUE(hasStatus(rawGet(receiver->port(), target), "404 Not Found")) << target;
}

TEST_P(ReceiverTest, TheLinkIsTheConfiguredBaseUrlAsItIs)
{
    // The host client takes the text between its markers as it stands, so
    // nothing in it may be HTML-escaped. A base URL that is not made of URL
    // characters could end the markers or open a tag: it is refused.
    const struct {
        const char* base;
        const char* linkStart;  // nullptr: the receiver refuses to work with it
    } cases[] = {
        {"http://shots.example/a&b", "http://shots.example/a&b/i/"},
        {"http://shots.example/it's/", "http://shots.example/it's/i/"},
        {"https://shots.example:8443/p?x=1&y='2'#%41;$", "https://shots.example:8443/p?x=1&y='2'#%41;$/i/"},
        {"http://shots.example/'>link</a><script>", nullptr},
        {"http://shots.example/a b", nullptr},
        {"javascript:alert(1)//", nullptr},
    };
    receiver.reset();
    const QString image = writeFile("a.jpg", jpegLikeBytes(1000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const auto configured = start({{"TARNWICK_RECEIVER_URL", c.base}});
        ASSERT_TRUE(configured->ready());
        const QStringList before = stored();
        const UploadResult r = uploadToServer1(http, configured->host(), image);
        if (c.linkStart == nullptr) {
            EXPECT_EQ(r.link, "");
            EXPECT_TRUE(hasStatus(r.errorMessage.toStdString(), "500 Internal Server Error"))
                << r.errorMessage.toStdString();
            EXPECT_EQ(stored(), before);
            continue;
        }
        EXPECT_EQ(r.errorMessage, "");
        ASSERT_TRUE(r.link.startsWith(c.linkStart)) << r.link.toStdString();
        const QString name = r.link.mid(static_cast<int>(strlen(c.linkStart)));
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(name).hasMatch()) << name.toStdString();
        EXPECT_TRUE(stored().contains(name));
    }
}

TEST_P(ReceiverTest, AHostHeaderThatIsNoPlainNameNeverReachesThePage)
{
    // Without a configured base URL the link is built on the request's Host.
    const std::string body =
        "--b\r\nContent-Disposition: form-data; name=\"fileupload\"; filename=\"a.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        jpegLikeBytes(100).toStdString() + "\r\n--b--\r\n";
    const std::string reply = rawRequest(receiver->port(),
                                         "POST / HTTP/1.0\r\nHost: shots.example'onclick='x\r\n"
                                         "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(reply.find("onclick", reply.find("\r\n\r\n")), std::string::npos) << reply;
    // Refused, or linked on the address the server itself listens on.
    EXPECT_TRUE(hasStatus(reply, "400 ") ||
                reply.find("href='http://127.0.0.1:" + std::to_string(receiver->port()) + "/i/") != std::string::npos)
        << reply;
}

INSTANTIATE_TEST_SUITE_P(Launchers, ReceiverTest, ::testing::Values("run.sh", "serve.sh"),
                         [](const auto& info) { return QString(info.param).section('.', 0, 0).toStdString(); });

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
