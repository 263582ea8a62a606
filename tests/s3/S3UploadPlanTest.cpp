// The PUT an S3 destination sends and the link it delivers: keys from the
// pattern, path and virtual addressing, ports in the signed Host, the ACL
// and storage class headers, public_url and presigned links, and a
// printout that shows neither the secret nor a signature.
#include <gtest/gtest.h>

#include "upload/s3/S3KeyPattern.h"
#include "upload/s3/S3UploadPlan.h"
#include "upload/s3/SigV4Signer.h"

namespace {

const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 4), Qt::UTC);
const QString kRandom = QStringLiteral("0123456789abcdef");
const QString kCapture = QStringLiteral("14.05.09.042 - 03-11-2026.jpg");
const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

S3Destination destination(const QByteArray& extra = {})
{
    S3Destination d = readS3Destination(
        "[s3]\nendpoint = http://127.0.0.1:7480\nregion = us-east-1\n"
        "bucket = shots\naccess_key_id = AKID\nsecret_access_key = SeCrEt/KEY\n" +
        extra);
    EXPECT_TRUE(d.usable()) << d.problems.join(u'|').toStdString();
    return d;
}

S3UploadPlan plan(const S3Destination& d)
{
    return planS3Upload(d, kCapture, kHash, "image/jpeg", kNow, kNow, kRandom);
}

std::string header(const S3UploadPlan& p, const std::string& name)
{
    for (const auto& [n, v] : p.headers)
        if (n == name) return v;
    return "(none)";
}

struct KeyCase {
    const char* pattern;
    const char* key;
};

TEST(S3KeyPattern, ExpandsEveryPlaceholder)
{
    const KeyCase cases[] = {
        {"{year}/{month}/{random}.{ext}", "2026/03/0123456789abcdef.jpg"},
        {"{day}-{time}/{name}.{ext}", "07-09.05.04/14.05.09.042 - 03-11-2026.jpg"},
        {"/shots//{name}", "shots/14.05.09.042 - 03-11-2026"},
        {"fixed.jpg", "fixed.jpg"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(S3KeyPattern::expand(QString::fromUtf8(c.pattern), kNow, kCapture, kRandom), c.key) << c.pattern;
    EXPECT_EQ(S3KeyPattern::randomHex().size(), 16);
    EXPECT_NE(S3KeyPattern::randomHex(), S3KeyPattern::randomHex());
}

TEST(S3UploadPlan, VirtualAddressingPutsTheBucketInTheHost)
{
    const S3UploadPlan p = plan(destination("key = {name}.{ext}\n"));
    EXPECT_EQ(p.url, "http://shots.127.0.0.1:7480/14.05.09.042%20-%2003-11-2026.jpg");
    EXPECT_EQ(p.link, p.url);
    EXPECT_EQ(p.objectKey, "14.05.09.042 - 03-11-2026.jpg");
}

TEST(S3UploadPlan, PathAddressingSignsHostWithItsPortAndEveryAmzHeader)
{
    const S3Destination d = destination("addressing = path\nstorage_class = STANDARD_IA\n");
    const S3UploadPlan p = plan(d);
    EXPECT_EQ(p.url, "http://127.0.0.1:7480/shots/2026/03/0123456789abcdef.jpg");
    EXPECT_EQ(header(p, "x-amz-content-sha256"), kHash);
    EXPECT_EQ(header(p, "x-amz-date"), "20260307T090504Z");
    EXPECT_EQ(header(p, "x-amz-acl"), "public-read");
    EXPECT_EQ(header(p, "x-amz-storage-class"), "STANDARD_IA");
    // The same request signed by hand: the plan signs what the client sends.
    const SigV4Request sent{"PUT",
                            "/shots/2026/03/0123456789abcdef.jpg",
                            "",
                            {{"Host", "127.0.0.1:7480"},
                             {"Content-Type", "image/jpeg"},
                             {"x-amz-content-sha256", kHash},
                             {"x-amz-date", "20260307T090504Z"},
                             {"x-amz-acl", "public-read"},
                             {"x-amz-storage-class", "STANDARD_IA"}},
                            kHash};
    EXPECT_EQ(header(p, "Authorization"),
              SigV4Signer({"AKID", "SeCrEt/KEY", "us-east-1"}).authorization(sent, "20260307T090504Z"));
    EXPECT_NE(
        header(p, "Authorization")
            .find("SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date;x-amz-storage-class"),
        std::string::npos);
}

TEST(S3UploadPlan, DefaultPortsStayOutOfTheHost)
{
    S3Destination d = destination("addressing = path\n");
    d.endpoint = QStringLiteral("https://s3.example.com:443");
    EXPECT_EQ(plan(d).url, "https://s3.example.com/shots/2026/03/0123456789abcdef.jpg");
}

TEST(S3UploadPlan, PrivateSendsNoAclAndPublicUrlMakesTheLink)
{
    const S3UploadPlan p = plan(destination("acl = private\npublic_url = https://img.example.com/s/\n"));
    EXPECT_EQ(header(p, "x-amz-acl"), "(none)");
    EXPECT_EQ(p.link, "https://img.example.com/s/2026/03/0123456789abcdef.jpg");
}

TEST(S3UploadPlan, PresignedLinkIsAGetAtTheEndpointForTheGivenDays)
{
    const S3UploadPlan p = plan(destination("acl = private\npresign_days = 7\npublic_url = https://cdn.example.com\n"));
    EXPECT_TRUE(p.link.startsWith(p.url + "?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKID%2F20260307%2F"))
        << p.link.toStdString();
    EXPECT_TRUE(p.link.contains("&X-Amz-Expires=604800&X-Amz-SignedHeaders=host&X-Amz-Signature="));
    EXPECT_FALSE(p.link.contains(QString::fromStdString(p.signature))) << "the GET has its own signature";
}

TEST(S3UploadPlan, PrintoutHidesSecretAndSignatures)
{
    const S3Destination d = destination("presign_days = 1\n");
    const S3UploadPlan p = plan(d);
    const QString printout = s3PlanPrintout(d, p).join(u'\n');
    EXPECT_TRUE(printout.startsWith("PUT http://shots.127.0.0.1:7480/")) << printout.toStdString();
    EXPECT_TRUE(printout.contains("x-amz-acl: public-read"));
    EXPECT_TRUE(printout.contains("Credential=AKID/20260307/us-east-1/s3/aws4_request"));
    EXPECT_FALSE(printout.contains("SeCrEt/KEY")) << printout.toStdString();
    EXPECT_FALSE(printout.contains(QString::fromStdString(p.signature))) << printout.toStdString();
    EXPECT_FALSE(printout.contains(p.link.section("X-Amz-Signature=", 1))) << printout.toStdString();
}

}  // namespace
