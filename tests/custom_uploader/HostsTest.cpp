// Uploads through uploader files against scripted hosts shaped like real
// self-hosted ones (hosts/): the link is found in each host's own reply and
// serves the very bytes sent, the request carries the file's token over
// HTTP/1.1 with "Connection: close", a host that refuses the token gives the
// file's ErrorMessage text, and no error text shows a token.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/custom_uploader/hosts/HostTable.h"
#include "tests/custom_uploader/hosts/ScriptedHost.h"
#include "upload/CustomUpload.h"

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

class HostsTest : public ::testing::TestWithParam<HostCase> {
protected:
    ScratchFolder folder;
    const std::string capture = folder / kCaptureName;
    void SetUp() override { writeFile(capture, captureBytes()); }

    std::string writeUploader(const HostCase& c, const ScriptedHost& host)
    {
        const std::string path = folder / c.uploader;
        writeFile(path, uploaderFor(c.uploader, host.base()));
        return path;
    }
};

TEST_P(HostsTest, LinkServesTheCaptureOrTheHostsErrorIsShown)
{
    const HostCase& c = GetParam();
    std::optional<TestHostCa> ca;
    if (c.https) ca.emplace(folder.path() / "ca");
    const ScriptedHost host(c.kind, folder.path(), c.hostToken, ca ? &*ca : nullptr);
    HttpClient http;
    if (ca) http.setTlsSettings({ca->caFile()});

    const UploadResult result = uploadWithUploader(http, q(writeUploader(c, host)), q(capture));

    const auto uploads = host.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const QJsonObject sent = uploads[0];
    const QJsonObject headers = sent["headers"].toObject();
    EXPECT_EQ(sent["version"].toString(), "HTTP/1.1");
    EXPECT_EQ(headers["connection"].toString(), "close");
    EXPECT_EQ(headers["content-length"].toString().toLongLong(), sent["body_length"].toInteger());
    if (c.fileToken) {
        EXPECT_TRUE(QJsonDocument(sent).toJson().contains(c.fileToken)) << "the token was not sent";
    }
    if (sent["method"].toString() == "PUT") {
        EXPECT_EQ(sent["path"].toString().toStdString(), "/" + kCaptureNameInUrl);
        EXPECT_EQ(headers["content-type"].toString(), "image/jpeg");
        EXPECT_EQ(sent["body_length"].toInteger(), qint64(captureBytes().size()));
    } else {
        EXPECT_TRUE(headers["content-type"].toString().startsWith("multipart/form-data; boundary="));
        const QJsonObject file = sent["file"].toObject();
        EXPECT_EQ(file["filename"].toString().toStdString(), kCaptureName);
        EXPECT_EQ(file["type"].toString(), "image/jpeg");
        EXPECT_EQ(file["length"].toInteger(), qint64(captureBytes().size()));
    }

    if (c.error) {
        EXPECT_EQ(result.errorMessage.toStdString(), c.error);
        EXPECT_FALSE(result.errorMessage.contains(c.fileToken));
        EXPECT_TRUE(result.link.isEmpty()) << result.link.toStdString();
        return;
    }
    EXPECT_EQ(result.errorMessage.toStdString(), "");
    const std::string link = result.link.toStdString();
    EXPECT_EQ(link.rfind(host.base() + "/f/", 0), 0u) << link;
    EXPECT_TRUE(link.ends_with("/" + kCaptureNameInUrl)) << link;
    EXPECT_TRUE(fetch(link, ca ? ca->caFile() : "") == captureBytes()) << "the link does not serve the capture";
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsTest, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without cafile= the test's CA is trusted nowhere: the handshake fails,
// nothing reaches the host, and the message shows no token.
TEST_F(HostsTest, HttpsHostIsRefusedWithoutTheCaFile)
{
    const TestHostCa ca(folder.path() / "ca");
    const HostCase& c = *std::find_if(std::begin(kHostCases), std::end(kHostCases), [](auto& h) { return h.https; });
    const ScriptedHost host(c.kind, folder.path(), c.hostToken, &ca);
    HttpClient http;

    const UploadResult result = uploadWithUploader(http, q(writeUploader(c, host)), q(capture));

    EXPECT_TRUE(result.link.isEmpty()) << result.link.toStdString();
    EXPECT_FALSE(result.errorMessage.isEmpty());
    EXPECT_FALSE(result.errorMessage.contains(c.fileToken)) << result.errorMessage.toStdString();
    EXPECT_TRUE(host.uploads().empty());
}

}  // namespace
