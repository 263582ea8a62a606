// Reading *.s3.ini destination files: the defaults of a minimal file,
// every key read, and a clear reason for each missing or bad key, none of
// which ever shows the secret.
#include <gtest/gtest.h>

#include "upload/s3/S3Destination.h"

namespace {

const QByteArray kMinimal =
    "[s3]\n"
    "endpoint = https://s3.example.com\n"
    "region = eu-west-1\n"
    "bucket = shots\n"
    "access_key_id = AKIDTEST\n"
    "secret_access_key = Zq9/secret+KEY\n";

TEST(S3Destination, MinimalFileTakesTheDefaults)
{
    const S3Destination d = readS3Destination(kMinimal);
    ASSERT_TRUE(d.usable()) << d.problems.join(u'|').toStdString();
    EXPECT_EQ(d.endpoint, "https://s3.example.com");
    EXPECT_EQ(d.secretAccessKey, "Zq9/secret+KEY");
    EXPECT_EQ(d.addressing, S3Addressing::Virtual);
    EXPECT_EQ(d.keyPattern, "{year}/{month}/{random}.{ext}");
    EXPECT_TRUE(d.publicRead);
    EXPECT_EQ(d.publicUrl, "");
    EXPECT_EQ(d.storageClass, "");
    EXPECT_EQ(d.presignDays, 0);
    EXPECT_EQ(d.displayName(), "shots") << "without a name the bucket is shown";
}

TEST(S3Destination, EveryKeyIsRead)
{
    const S3Destination d = readS3Destination(
        "; comment\n[other]\nname = elsewhere\n[s3]\n"
        "name = My Pictures\nendpoint = http://127.0.0.1:7480/\n"
        "region = us-east-1\nbucket = Shots_2026\n"
        "access_key_id = AK\nsecret_access_key = s e c\n"
        "addressing = path\nkey = shots/{name}.{ext}\n"
        "public_url = https://cdn.example.com/pics/\nacl = private\n"
        "storage_class = STANDARD_IA\npresign_days = 7\n");
    ASSERT_TRUE(d.usable()) << d.problems.join(u'|').toStdString();
    EXPECT_EQ(d.displayName(), "My Pictures");
    EXPECT_EQ(d.endpoint, "http://127.0.0.1:7480");
    EXPECT_EQ(d.bucket, "Shots_2026");
    EXPECT_EQ(d.secretAccessKey, "s e c");
    EXPECT_EQ(d.addressing, S3Addressing::Path);
    EXPECT_EQ(d.keyPattern, "shots/{name}.{ext}");
    EXPECT_EQ(d.publicUrl, "https://cdn.example.com/pics");
    EXPECT_FALSE(d.publicRead);
    EXPECT_EQ(d.storageClass, "STANDARD_IA");
    EXPECT_EQ(d.presignDays, 7);
}

struct BadCase {
    const char* name;
    QByteArray text;
    const char* problem;
};

QByteArray without(const char* key)
{
    QByteArray out;
    for (const QByteArray& line : kMinimal.split('\n'))
        if (!line.startsWith(key)) out += line + '\n';
    return out;
}

const BadCase kBad[] = {
    {"NoSection", "endpoint = https://x\n", "the file has no [s3] section"},
    {"MissingEndpoint", without("endpoint"), "endpoint is missing"},
    {"MissingRegion", without("region"), "region is missing"},
    {"MissingBucket", without("bucket"), "bucket is missing"},
    {"MissingKeyId", without("access_key_id"), "access_key_id is missing"},
    {"MissingSecret", without("secret_access_key"), "secret_access_key is missing"},
    {"SecondHeader", kMinimal + "[s3]\n", ""},  // a second [s3] header is harmless
    {"EndpointWithPath", without("endpoint") + "endpoint = https://s3.example.com/bucket\n",
     "endpoint must be an http:// or https:// address without a path"},
    {"BadAddressing", kMinimal + "addressing = vhost\n", "addressing must be path or virtual, not \"vhost\""},
    {"BadAcl", kMinimal + "acl = public-read-write\n", "acl must be public-read or private"},
    {"TooManyDays", kMinimal + "presign_days = 8\n", "presign_days must be a whole number from 0 to 7"},
    {"DaysNotANumber", kMinimal + "presign_days = one\n", "presign_days must be a whole number from 0 to 7"},
    {"UnknownPlaceholder", kMinimal + "key = {date}/{random}\n", "key has an unknown placeholder {date}"},
    {"OpenBrace", kMinimal + "key = {year/x\n", "key has a '{' without its '}'"},
    {"EmptyKey", kMinimal + "key = /\n", "key is empty"},
    {"BadPublicUrl", kMinimal + "public_url = javascript:alert(1)\n", "public_url must be an http:// or https://"},
    {"VirtualNeedsDnsName", without("bucket") + "bucket = My_Bucket\n",
     "bucket \"My_Bucket\" cannot be part of a host name: use addressing = path"},
    {"BucketWithSlash", without("bucket") + "bucket = a/b\naddressing = path\n", "bucket \"a/b\" is not a bucket name"},
    {"UnknownKey", kMinimal + "secret_acces_key = typo\n", "unknown key \"secret_acces_key\""},
    {"Twice", kMinimal + "bucket = other\n", "bucket is given twice"},
    {"NotKeyValue", kMinimal + "just words\n", "line 7 is not \"key = value\""},
    {"BadStorageClass", kMinimal + "storage_class = cold storage\n", "storage_class \"cold storage\" is not"},
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, GiveTheirReasonWithoutTheSecret)
{
    const BadCase& c = GetParam();
    const S3Destination d = readS3Destination(c.text);
    const std::string problems = d.problems.join(u'|').toStdString();
    if (*c.problem == 0) {
        EXPECT_TRUE(d.usable()) << problems;
        return;
    }
    EXPECT_FALSE(d.usable());
    EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
    EXPECT_EQ(problems.find("Zq9/secret+KEY"), std::string::npos) << problems;
}

INSTANTIATE_TEST_SUITE_P(S3Destination, BadFiles, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(S3Destination, FileNamesAreToldByTheirSuffix)
{
    EXPECT_TRUE(isS3DestinationFile("r2.s3.ini"));
    EXPECT_TRUE(isS3DestinationFile("/a/b/Ceph.S3.INI"));
    EXPECT_FALSE(isS3DestinationFile("r2.sxcu"));
    EXPECT_FALSE(isS3DestinationFile("config.ini"));
}

}  // namespace
