// The shipped PHP receiver under PHP's own server: its multipart parser must
// read every field and the file exactly as Tarnwick sends them.

#include "TestServer.h"

#include "upload/HostClients.h"
#include "upload/TextBetween.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLimit = 200000;

bool Accepts(std::uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = root.filePath("store");
        port = UnusedPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARNWICK_RECEIVER_ECHO", "1");
        env.insert("TARNWICK_RECEIVER_MAX_BYTES", QString::number(kLimit));
        php.setProcessEnvironment(env);
        php.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        php.start(TW_SOURCE_DIR "/tools/receiver/run.sh", {store, QString::number(port)});
        ASSERT_TRUE(php.waitForStarted());
        for (int i = 0; i < 200 && !Accepts(port); ++i)
            QThread::msleep(25);
        ASSERT_TRUE(Accepts(port)) << "the receiver did not start";
    }

    void TearDown() override
    {
        php.terminate();
        php.waitForFinished();
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    QString writeFile(const char* name, const QByteArray& bytes)
    {
        const QString path = root.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A JPEG-looking file full of bytes a multipart parser could trip on.
    static QByteArray Image(int size)
    {
        QByteArray bytes("\xff\xd8\xff\xe0", 4);
        const QByteArray traps("\r\n--\r\n\r\n\0\"--------", 20);
        while (bytes.size() < size) {
            bytes += traps;
            for (int i = 0; i < 200; ++i)
                bytes += static_cast<char>(QRandomGenerator::global()->bounded(256));
        }
        bytes.truncate(size);
        return bytes;
    }

    QStringList stored() const { return QDir(store).entryList(QDir::Files); }

    QTemporaryDir root;
    QString store;
    std::uint16_t port = 0;
    QProcess php;
    HttpClient http;
};

TEST_F(ReceiverTest, ReadsEveryFieldAndTheFileAndSendsTheLinkBack)
{
    const QByteArray image = Image(150000);
    const QString path = writeFile("10.11.12.013 - 03-11-2024.jpg", image);

    // The reply page itself, to see what PHP's parser read.
    MultipartForm form;
    form.AddFilePart("fileupload", path, "image/jpeg");
    for (const auto& [name, value] : {std::pair{"where", "iframe"}, {"type", "blank"}, {"aff", ""},
                                      {"MAX_FILE_SIZE", "1548576"}})
        form.AddTextField(name, value);
    const QString page = http.PostForm("http://" + host() + "/", form);
    const auto echo = TextBetween(u"<script type=\"application/json\" id=\"echo\">", u"</script>",
                                  page.toStdU16String());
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
    const UploadResult r = UploadToServer1(http, host(), path);
    EXPECT_EQ(r.errorMessage, "");
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:" + QString::number(port) + "/i/[0-9a-f]{32}\\.jpg$")
                    .match(r.link).hasMatch())
        << r.link.toStdString();
    const std::string served = RawGet(port, r.link.mid(r.link.indexOf("/i/")).toStdString());
    const std::size_t bodyAt = served.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_NE(served.substr(0, bodyAt).find("Content-Type: image/jpeg"), std::string::npos);
    EXPECT_EQ(served.substr(bodyAt + 4), image.toStdString());
}

TEST_F(ReceiverTest, RefusesWhatIsNotAJpegOrTooLarge)
{
    UploadResult r = UploadToServer1(http, host(), writeFile("fake.jpg", "<?php echo 1; ?>"));
    EXPECT_EQ(r.link, "");
    EXPECT_EQ(r.errorMessage, "HTTP/1.0 415 Unsupported Media Type");

    r = UploadToServer1(http, host(), writeFile("big.jpg", Image(kLimit + 1)));
    EXPECT_EQ(r.link, "");
    EXPECT_TRUE(r.errorMessage.startsWith("HTTP/1.0 413 ")) << r.errorMessage.toStdString();

    // Far over PHP's own limit too.
    r = UploadToServer1(http, host(), writeFile("huge.jpg", Image(3 * kLimit + 2000000)));
    EXPECT_TRUE(r.errorMessage.startsWith("HTTP/1.0 413 ")) << r.errorMessage.toStdString();

    EXPECT_EQ(stored(), QStringList());
}

TEST_F(ReceiverTest, ServesOnlyStoredNames)
{
    ASSERT_EQ(UploadToServer1(http, host(), writeFile("a.jpg", Image(1000))).errorMessage, "");
    for (const char* target : {"/i/../index.php", "/index.php", "/run.sh", "/i/%2e%2e/index.php",
                               "/i/0123456789abcdef0123456789abcdef.jpg", "/i/x.jpg"})
        EXPECT_EQ(RawGet(port, target).substr(0, 22), "HTTP/1.0 404 Not Found") << target;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
