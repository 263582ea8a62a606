/*
 * Turns a storage's refusal into the text shown to the user. The reply's XML is reduced to a code
 * and a message, the code is looked up for advice, and both are joined with the HTTP status.
 * Masking runs last, over the joined text, so it also covers what came from the bucket and
 * endpoint. A reply without a code gives a plain sentence with the status alone.
 */
#include "upload/s3/S3ErrorReply.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Long enough for any message a service writes; a longer one is cut.
constexpr qsizetype kMaxMessage = 300;

// Codes must match exactly. An empty result means there is no advice, and the caller then falls
// back to a general sentence.
QString advice(const QString& code, const QString& bucket, const QString& endpoint)
{
    if (code == u"SignatureDoesNotMatch")
        return QStringLiteral(
            "The storage refused the upload's signature: check secret_access_key (and "
            "access_key_id and region) in the destination file.");
    if (code == u"InvalidAccessKeyId")
        return QStringLiteral(
            "The storage does not know this access key: check access_key_id in the destination "
            "file.");
    if (code == u"NoSuchBucket")
        return QStringLiteral(
                   "There is no bucket \"%1\" at %2: check bucket, endpoint and addressing in the "
                   "destination file.")
            .arg(bucket, endpoint);
    if (code == u"AccessDenied")
        return QStringLiteral(
                   "The storage denied the upload: check that this access key may write to the bucket "
                   "\"%1\" (and may make objects public when acl is public-read).")
            .arg(bucket);
    if (code == u"RequestTimeTooSkewed")
        return QStringLiteral(
            "The storage says this computer's clock is wrong: set the clock right (it must be "
            "within 15 minutes of the storage's) and try again.");
    return {};
}

}  // namespace

S3ErrorReply S3ErrorReply::parse(const QByteArray& body)
{
    S3ErrorReply reply;
    QXmlStreamReader xml(body);
    int depth = 0;
    bool inError = false;
    // Broken XML ends the loop without discarding what was read, so a code found before the fault
    // is still returned.
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                inError = xml.name() == u"Error";
                // Another root element, such as that of an HTML page from a proxy, leaves the code
                // empty.
                if (!inError) break;
            } else if (depth == 2 && inError && (xml.name() == u"Code" || xml.name() == u"Message")) {
                const bool isCode = xml.name() == u"Code";
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                // readElementText() has already consumed the end tag, so the loop will not see it.
                // Without this step the depth would stay at 2 after Code, and a Message following
                // it would be counted at 3 and missed.
                --depth;
                (isCode ? reply.code : reply.message) = text;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return reply;
}

QString s3ErrorText(int status, const QByteArray& body, const QString& bucket, const QString& endpoint,
                    const QStringList& secrets)
{
    const S3ErrorReply reply = S3ErrorReply::parse(body);
    QString text;
    if (reply.code.isEmpty()) {
        text = QStringLiteral("The storage refused the upload (HTTP status %1).").arg(status);
    } else {
        // Line breaks and runs of blanks become single spaces, which keeps the message on one
        // line.
        QString message = reply.message.simplified();
        if (message.size() > kMaxMessage) message = message.left(kMaxMessage) + QStringLiteral("...");
        const QString own = QStringLiteral("%1 (HTTP status %2)%3")
                                .arg(reply.code)
                                .arg(status)
                                .arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message);
        // Code SlowDown, status 503 and message "Wait" have no advice and give "The storage
        // refused the upload: SlowDown (HTTP status 503): Wait."
        const QString sentence = advice(reply.code, bucket, endpoint);
        text = sentence.isEmpty() ? QStringLiteral("The storage refused the upload: %1.").arg(own)
                                  : sentence + QStringLiteral(" The storage said: %1.").arg(own);
    }
    // Very short entries are skipped: an empty one would match between all characters, and one or
    // two letters would blot out ordinary words.
    for (const QString& secret : secrets)
        if (secret.size() >= 3) text.replace(secret, QStringLiteral("***"));
    // A signature the service quotes back is no use to the user and must not be kept in a log.
    return text.replace(QRegularExpression(QStringLiteral("\\b[0-9a-f]{64}\\b")), QStringLiteral("***"));
}
