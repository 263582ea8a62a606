// libFuzzer target for an S3 storage's error reply. The input's first line is
// the destination's secret, the rest the reply's body. Reading any body must
// neither crash nor show the secret: the storage may echo it (or the
// request's signature) anywhere in its XML.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "upload/s3/S3ErrorReply.h"

namespace {

// Secrets as services issue them: long, letters and digits, with a digit, so
// that no sentence of the program's own can contain one by chance.
bool looksLikeSecret(const QString& s)
{
    if (s.size() < 16) return false;
    bool digit = false;
    for (const QChar c : s) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f) return false;
        digit = digit || c.isDigit();
    }
    return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype line = input.indexOf('\n');
    if (line < 0) return 0;
    const QString secret = QString::fromUtf8(input.left(line));
    const QByteArray body = input.mid(line + 1);
    S3ErrorReply::parse(body);
    const QString text =
        s3ErrorText(403, body, QStringLiteral("shots"), QStringLiteral("https://s3.example.net"), {secret});
    if (looksLikeSecret(secret) && text.contains(secret)) std::abort();
    return 0;
}
