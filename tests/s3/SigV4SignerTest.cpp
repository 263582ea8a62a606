// Signature Version 4 against the examples AWS publishes: the S3 examples
// (GET with a Range, PUT with a storage class, a query item without '=',
// a sorted query, a presigned GET) and cases of the general SigV4 test
// suite. A signature that matches them is right whatever server checks it.
#include <gtest/gtest.h>

#include "upload/s3/SigV4Signer.h"

namespace {

const SigV4Key kS3Example{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3"};
const SigV4Key kSuiteExample{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1", "service"};
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kS3Date = "20130524T000000Z";
const std::string kSuiteDate = "20150830T123600Z";

struct Vector {
    const char* name;
    SigV4Key key;
    std::string date;
    SigV4Request request;
    const char* signature;
};

const Vector kVectors[] = {
    {"S3GetObjectWithRange",
     kS3Example,
     kS3Date,
     {"GET",
      "/test.txt",
      "",
      {{"Host", "examplebucket.s3.amazonaws.com"},
       {"Range", "bytes=0-9"},
       {"x-amz-content-sha256", kEmptyHash},
       {"x-amz-date", kS3Date}},
      kEmptyHash},
     "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
    {"S3PutObject",
     kS3Example,
     kS3Date,
     {"PUT",
      "/test%24file.text",
      "",
      {{"Host", "examplebucket.s3.amazonaws.com"},
       {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
       {"x-amz-date", kS3Date},
       {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
       {"x-amz-content-sha256", sha256Hex("Welcome to Amazon S3.")}},
      sha256Hex("Welcome to Amazon S3.")},
     "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
    {"S3QueryItemWithoutValue",
     kS3Example,
     kS3Date,
     {"GET",
      "/",
      "lifecycle",
      {{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", kS3Date}, {"x-amz-content-sha256", kEmptyHash}},
      kEmptyHash},
     "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
    {"S3QuerySorted",
     kS3Example,
     kS3Date,
     {"GET",
      "/",
      "prefix=J&max-keys=2",
      {{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", kS3Date}, {"x-amz-content-sha256", kEmptyHash}},
      kEmptyHash},
     "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    {"SuiteGetVanilla",
     kSuiteExample,
     kSuiteDate,
     {"GET", "/", "", {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}}, kEmptyHash},
     "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
    {"SuiteQueryOrderKeyCase",
     kSuiteExample,
     kSuiteDate,
     {"GET",
      "/",
      "Param2=value2&Param1=value1",
      {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}},
      kEmptyHash},
     "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
    {"SuitePostVanilla",
     kSuiteExample,
     kSuiteDate,
     {"POST", "/", "", {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}}, kEmptyHash},
     "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
};

void PrintTo(const Vector& v, std::ostream* os)
{
    *os << v.name;
}

class PublishedVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(PublishedVectors, SignatureMatches)
{
    const Vector& v = GetParam();
    const SigV4Signer signer(v.key);
    EXPECT_EQ(signer.signature(v.request, v.date), v.signature) << signer.canonicalRequest(v.request);
}

INSTANTIATE_TEST_SUITE_P(Aws, PublishedVectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SigV4Signer, AuthorizationHeaderNamesScopeHeadersAndSignature)
{
    const Vector& v = kVectors[0];
    EXPECT_EQ(SigV4Signer(v.key).authorization(v.request, v.date),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
              "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

// AWS's presigned URL example: a day's GET of examplebucket/test.txt.
TEST(SigV4Signer, PresignedGetMatchesTheExampleAndCapsAtSevenDays)
{
    const SigV4Signer signer(kS3Example);
    const SigV4Request get{"GET", "/test.txt", "", {{"Host", "examplebucket.s3.amazonaws.com"}}, ""};
    EXPECT_EQ(signer.presignedQuery(get, kS3Date, 86400),
              "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%"
              "2Faws4_request&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host&X-Amz-"
              "Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
    EXPECT_NE(signer.presignedQuery(get, kS3Date, 30LL * 86400).find("X-Amz-Expires=604800&"), std::string::npos);
}

TEST(SigV4Signer, UriEncodingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(awsUriEncode("2026/12/a b+c~d_e-f.jpg", true), "2026/12/a%20b%2Bc~d_e-f.jpg");
    EXPECT_EQ(awsUriEncode("a/b=é", false), "a%2Fb%3D%C3%A9");
}

}  // namespace
