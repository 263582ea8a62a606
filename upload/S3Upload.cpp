#include "upload/S3Upload.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <array>
#include <memory>
#include <openssl/evp.h>

#include "upload/FileBody.h"
#include "upload/HostReply.h"
#include "upload/UploadErrors.h"
#include "upload/s3/S3Destination.h"
#include "upload/s3/S3ErrorReply.h"
#include "upload/s3/S3KeyPattern.h"
#include "upload/s3/S3UploadPlan.h"

namespace {

UploadResult failure(const QString& message)
{
    return {QString(), message};
}

// The file's SHA-256 in hex, read in blocks; throws FileOpenError.
std::string fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileOpenError("Cannot open file \"" + path.toStdString() + "\".");
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::array<char, 1 << 16> block{};
    for (qint64 n; (n = file.read(block.data(), block.size())) > 0;)
        EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(n));
    if (file.error() != QFileDevice::NoError) throw FileOpenError("Cannot read file \"" + path.toStdString() + "\".");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) (out += digits[digest[i] >> 4]) += digits[digest[i] & 15];
    return out;
}

// The capture formats by name; anything else is asked of the MIME database,
// whose first use costs more than a small upload.
std::string contentTypeOf(const QString& filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg") return "image/jpeg";
    if (suffix == u"bmp") return "image/bmp";
    if (suffix == u"png") return "image/png";
    return QMimeDatabase().mimeTypeForFile(filePath).name().toStdString();
}

}  // namespace

UploadResult uploadToS3(HttpClient& http, const QString& destinationPath, const QString& filePath,
                        const SigningClock& clock)
{
    // Read at upload time: the file may have been edited or removed since it was chosen.
    if (!QFileInfo(destinationPath).isFile())
        return failure(QStringLiteral("The uploader file \"%1\" is missing.").arg(destinationPath));
    const S3Destination d = loadS3Destination(destinationPath);
    if (!d.usable())
        return failure(QStringLiteral("The uploader \"%1\" cannot be used: %2")
                           .arg(QFileInfo(destinationPath).fileName(), d.problems.join(QStringLiteral("; ")) + u'.'));
    QStringList secrets{d.secretAccessKey};
    try {
        const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
        const std::string contentType = contentTypeOf(filePath);
        const S3UploadPlan plan = planS3Upload(d, QFileInfo(filePath).fileName(), fileSha256(filePath), contentType,
                                               now, now.toLocalTime(), S3KeyPattern::randomHex());
        secrets << QString::fromStdString(plan.signature);
        const FileBody body(filePath);
        HttpRequest request;
        request.method = "PUT";
        request.url = plan.url;
        request.headers = plan.headers;
        request.contentType = plan.contentType;
        request.file = &body;
        const HostReply reply = http.send(request);
        if (reply.status >= 200 && reply.status < 300) return {plan.link, QString()};
        return failure(s3ErrorText(reply.status, reply.body, d.bucket, d.endpoint, secrets));
    } catch (const UploadCancelled&) {
        throw;
    } catch (const std::exception& e) {
        QString message = QString::fromUtf8(e.what());
        for (const QString& secret : secrets)
            if (!secret.isEmpty()) message.replace(secret, QStringLiteral("***"));
        return failure(message);
    }
}
