/*
 * Turns an S3 destination and one capture's details into a signed PUT and the link to hand out,
 * and renders that plan as text with its secrets masked. planS3Upload expands the key, URI-encodes
 * it once and uses the same path for the PUT's URL, its signature and a presigned GET, so what is
 * signed matches what is requested. It sends nothing itself. s3PlanPrintout uses the signature
 * stored in the plan to find the text it must hide.
 */
#include "upload/s3/S3UploadPlan.h"

#include <QRegularExpression>

#include "upload/s3/S3KeyPattern.h"
#include "upload/s3/SigV4Signer.h"

namespace {

constexpr QLatin1String kMaskedText("***");

struct Origin {
    QString scheme;
    QString host;  // as the Host header shows it: with the port unless it is the scheme's own
};

Origin originOf(const QString& endpoint)
{
    const auto m = QRegularExpression(QStringLiteral("^(https?)://([^/:]+)(?::([0-9]+))?")).match(endpoint);
    Origin o{m.captured(1), m.captured(2)};
    const QString port = m.captured(3);
    const bool defaultPort =
        port.isEmpty() || (o.scheme == u"http" && port.toInt() == 80) || (o.scheme == u"https" && port.toInt() == 443);
    if (!defaultPort) o.host += u':' + QString::number(port.toInt());
    return o;
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString amzDate(const QDateTime& nowUtc)
{
    return nowUtc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

}  // namespace

S3UploadPlan planS3Upload(const S3Destination& d, const QString& fileName, const std::string& payloadHash,
                          const std::string& contentType, const QDateTime& nowUtc, const QDateTime& localTime,
                          const QString& random)
{
    S3UploadPlan plan;
    plan.objectKey = S3KeyPattern::expand(d.keyPattern, localTime, fileName, random);
    plan.contentType = contentType;
    const std::string encodedKey = awsUriEncode(utf8(plan.objectKey), true);
    Origin origin = originOf(d.endpoint);
    std::string path = '/' + encodedKey;
    // With bucket "b", key "k" and host "h", virtual addressing gives host "b.h" and path "/k";
    // otherwise the host stays "h" and the path is "/b/k". This must be settled before signing,
    // which covers both.
    if (d.addressing == S3Addressing::Virtual)
        origin.host = d.bucket + u'.' + origin.host;
    else
        path = '/' + awsUriEncode(utf8(d.bucket), false) + path;
    const QString objectUrl = origin.scheme + QStringLiteral("://") + origin.host + QString::fromStdString(path);
    plan.url = objectUrl;

    const std::string date = utf8(amzDate(nowUtc));
    SigV4Request put{"PUT", path, {}, {{"host", utf8(origin.host)}}, payloadHash};
    if (!contentType.empty()) put.headers.emplace_back("content-type", contentType);
    put.headers.emplace_back("x-amz-content-sha256", payloadHash);
    put.headers.emplace_back("x-amz-date", date);
    if (d.publicRead) put.headers.emplace_back("x-amz-acl", "public-read");
    if (!d.storageClass.isEmpty()) put.headers.emplace_back("x-amz-storage-class", utf8(d.storageClass));

    const SigV4Signer signer({utf8(d.accessKeyId), utf8(d.secretAccessKey), utf8(d.region)});
    // Every header has to be in `put` by now: one added later would go out unsigned.
    plan.signature = signer.signature(put, date);
    // Host and Content-Type are signed but not listed here: the client adds Host, and the type
    // travels in plan.contentType.
    for (const auto& header : put.headers)
        if (header.first != "host" && header.first != "content-type") plan.headers.push_back(header);
    plan.headers.emplace_back("Authorization", signer.authorization(put, date));

    // Presigning wins over a public URL. The 64-bit cast keeps the seconds from overflowing int,
    // and presignedQuery caps them at seven days.
    if (d.presignDays > 0) {
        const SigV4Request get{"GET", path, {}, {{"host", utf8(origin.host)}}, {}};
        plan.link = objectUrl + u'?' +
                    QString::fromStdString(signer.presignedQuery(get, date, std::int64_t(d.presignDays) * 24 * 3600));
    } else if (!d.publicUrl.isEmpty()) {
        plan.link = d.publicUrl + u'/' + QString::fromStdString(encodedKey);
    } else {
        plan.link = objectUrl;
    }
    return plan;
}

QStringList s3PlanPrintout(const S3Destination& d, const S3UploadPlan& plan)
{
    // The link's signature belongs to the GET and differs from plan.signature, so the pattern on
    // X-Amz-Signature has to catch it separately.
    const auto masked = [&](QString text) {
        text.replace(QString::fromStdString(plan.signature), kMaskedText);
        if (!d.secretAccessKey.isEmpty()) text.replace(d.secretAccessKey, kMaskedText);
        return text.replace(QRegularExpression(QStringLiteral("(X-Amz-Signature=)[0-9a-f]+")),
                            QStringLiteral("\\1") + kMaskedText);
    };
    QStringList lines{QStringLiteral("PUT %1").arg(plan.url)};
    if (!plan.contentType.empty())
        lines << QStringLiteral("  Content-Type: %1").arg(QString::fromStdString(plan.contentType));
    for (const auto& [name, value] : plan.headers)
        lines << masked(QStringLiteral("  %1: %2").arg(QString::fromStdString(name), QString::fromStdString(value)));
    lines << QStringLiteral("  secret_access_key: %1").arg(kMaskedText);
    lines << QStringLiteral("Body: the capture") << QStringLiteral("Link: %1").arg(masked(plan.link));
    return lines;
}
