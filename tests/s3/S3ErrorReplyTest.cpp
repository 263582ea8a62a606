// The storage's XML error replies as the error box shows them: a sentence
// per code a user can act on, the service's Code and Message after it, and
// never the secret or a signature, even when the service echoes them.
#include <gtest/gtest.h>

#include "upload/s3/S3ErrorReply.h"

namespace {

const QString kSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG");
const QString kSignature = QStringLiteral("5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");

QByteArray errorXml(const char* code, const QString& message)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>") + code + "</Code><Message>" +
           message.toUtf8() + "</Message><StringToSign>AWS4-HMAC-SHA256 " + kSignature.toUtf8() +
           "</StringToSign><SignatureProvided>" + kSignature.toUtf8() +
           "</SignatureProvided><RequestId>tx1</RequestId></Error>";
}

struct CodeCase {
    const char* code;
    int status;
    const char* sentence;
};

TEST(S3ErrorReply, EachCodeTellsWhatToCheck)
{
    const CodeCase cases[] = {
        {"SignatureDoesNotMatch", 403, "check secret_access_key (and access_key_id and region)"},
        {"NoSuchBucket", 404, "There is no bucket \"shots\" at http://127.0.0.1:7480: check bucket, endpoint"},
        {"AccessDenied", 403, "may write to the bucket \"shots\""},
        {"RequestTimeTooSkewed", 403, "this computer's clock is wrong"},
        {"InvalidAccessKeyId", 403, "check access_key_id"},
        {"SlowDown", 503, "The storage refused the upload: SlowDown (HTTP status 503): Please"},
    };
    for (const CodeCase& c : cases) {
        const QString text = s3ErrorText(c.status, errorXml(c.code, QStringLiteral("Please look at ") + kSecret),
                                         "shots", "http://127.0.0.1:7480", {kSecret, kSignature});
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.sentence))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("%1 (HTTP status %2)").arg(c.code).arg(c.status)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(kSecret)) << text.toStdString();
        EXPECT_FALSE(text.contains(kSignature)) << text.toStdString();
    }
}

TEST(S3ErrorReply, AnyOtherBodyGivesTheStatus)
{
    for (const QByteArray& body : {QByteArray(), QByteArray("<html>Bad Gateway</html>"), QByteArray("<Error><Code")})
        EXPECT_EQ(s3ErrorText(502, body, "b", "http://e", {}), "The storage refused the upload (HTTP status 502).")
            << body.toStdString();
}

TEST(S3ErrorReply, ReadsCodeAndMessageOnly)
{
    const S3ErrorReply reply = S3ErrorReply::parse(errorXml("NoSuchBucket", "gone"));
    EXPECT_EQ(reply.code, "NoSuchBucket");
    EXPECT_EQ(reply.message, "gone");
}

}  // namespace
