/*
 * Turns the text of an S3 destination file into a struct, gathering problems instead of stopping
 * at the first. The parser works in two steps that must run in this order: read() stores the known
 * keys of the [s3] section as plain text, then check() looks the values up, tests them and fills
 * in the fields. Some fields keep their default when a value is refused, so the result is fit for
 * use only when `problems` is empty. Loading from a path puts a check of file type and size before
 * the same two steps.
 */
#include "upload/s3/S3Destination.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cstring>

#include "common/RegularFile.h"
#include "upload/s3/S3KeyPattern.h"

namespace {

// Files larger than this are no destination files.
constexpr std::size_t kMaxFileSize = 64 * 1024;

// The comparison minds case, so "Region" is unknown. A key that check() is to look up must be in
// this list, or take() refuses it before it is stored.
bool isKnownKey(const QString& key)
{
    for (const char* known : {"name", "endpoint", "region", "bucket", "access_key_id", "secret_access_key",
                              "addressing", "key", "public_url", "acl", "storage_class", "presign_days"})
        if (key == QLatin1String(known)) return true;
    return false;
}

// Matches `pattern`; built per call, as a destination is read rarely.
bool matches(const char* pattern, const QString& text)
{
    // A match anywhere in the text counts, so each pattern brings its own ^ and \z. A $ in place
    // of \z would also accept a line break at the end.
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

// "scheme://host[:port][/path]" with scheme http or https and nothing after the path.
bool isBaseUrl(const QString& url)
{
    // The host part has no '@', which refuses "user:password@", and the path has no '?' or '#',
    // which refuses a query or fragment. Lower case is required in the scheme.
    return matches("^https?://[A-Za-z0-9.\\-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~!$&'()*+,;=:@%/\\-]*)?\\z", url);
}

bool isEndpoint(const QString& url)
{
    return matches("^https?://[A-Za-z0-9.\\-]+(:[0-9]{1,5})?/?\\z", url);
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/')) url.chop(1);
    return url;
}

// As in a DNS name, which virtual-hosted addressing makes of it.
bool isDnsBucketName(const QString& bucket)
{
    // One character, 1 to 61 more and a last one make 3 to 63 in all. The pattern alone would let
    // "a..b" through, an empty label in a host name, hence the second test.
    return matches("^[a-z0-9][a-z0-9.\\-]{1,61}[a-z0-9]\\z", bucket) && !bucket.contains(QStringLiteral(".."));
}

bool isPathBucketName(const QString& bucket)
{
    return matches("^[A-Za-z0-9._\\-]{1,255}\\z", bucket);
}

// Serves one file: `seen_` and `values_` are not cleared between reads, and both steps add to the
// same `d.problems`.
class Parser {
public:
    S3Destination d;

    void read(const QString& text)
    {
        bool inSection = false, sawSection = false;
        int lineNumber = 0;
        for (const QString& raw : text.split(u'\n')) {
            ++lineNumber;
            // Trimming also removes the '\r' that a file with Windows line ends leaves after the
            // split.
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
            if (line.startsWith(u'[')) {
                // Only the exact text "[s3]" opens the section; "[S3]" counts as another one. A
                // second [s3] further down resumes it, and `sawSection` stays true once set.
                inSection = line == QLatin1String("[s3]");
                sawSection = sawSection || inSection;
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            // Covers both a line without '=' (-1) and one with nothing before it (0). The problem
            // gives the line's number and not its text, which might hold the secret.
            if (eq <= 0) {
                d.problems << QStringLiteral("line %1 is not \"key = value\"").arg(lineNumber);
                continue;
            }
            if (!inSection) continue;  // other sections are for other programs
            // The split is at the first '=', so a value may hold more of them: "key = a=b" gives
            // "a=b".
            take(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
        if (!sawSection) d.problems << QStringLiteral("the file has no [s3] section");
    }

    void check()
    {
        // A key written with nothing after the '=' is reported as missing too, because value() is
        // empty in both cases.
        for (const char* required : {"endpoint", "region", "bucket", "access_key_id", "secret_access_key"})
            if (value(QLatin1String(required)).isEmpty())
                d.problems << QStringLiteral("%1 is missing").arg(QLatin1String(required));

        d.name = value(QStringLiteral("name"));
        if (const QString endpoint = value(QStringLiteral("endpoint")); !endpoint.isEmpty()) {
            if (isEndpoint(endpoint))
                d.endpoint = withoutTrailingSlash(endpoint);
            else
                d.problems << QStringLiteral(
                                  "endpoint must be an http:// or https:// address without a path, not "
                                  "\"%1\"")
                                  .arg(endpoint);
        }
        d.region = value(QStringLiteral("region"));
        // In S3 request signing the region is one part of a credential scope joined by '/', which
        // a '/' inside it would break up.
        if (d.region.contains(u'/') || d.region.contains(u' '))
            d.problems << QStringLiteral("region \"%1\" is not a region name").arg(d.region);
        d.accessKeyId = value(QStringLiteral("access_key_id"));
        // Unlike the region's problem, this one does not quote the value.
        if (d.accessKeyId.contains(u'/') || d.accessKeyId.contains(u' '))
            d.problems << QStringLiteral("access_key_id holds a '/' or a space");
        d.secretAccessKey = value(QStringLiteral("secret_access_key"));

        // Settled before the bucket, whose rule depends on it: "My_Bucket" passes with path
        // addressing but not with virtual. A misspelt value leaves the default, virtual, so the
        // stricter rule then applies as well.
        const QString addressing = value(QStringLiteral("addressing"));
        if (addressing == QLatin1String("path"))
            d.addressing = S3Addressing::Path;
        else if (!addressing.isEmpty() && addressing != QLatin1String("virtual"))
            d.problems << QStringLiteral("addressing must be path or virtual, not \"%1\"").arg(addressing);

        d.bucket = value(QStringLiteral("bucket"));
        if (!d.bucket.isEmpty()) {
            if (!isPathBucketName(d.bucket))
                d.problems << QStringLiteral("bucket \"%1\" is not a bucket name").arg(d.bucket);
            else if (d.addressing == S3Addressing::Virtual && !isDnsBucketName(d.bucket))
                d.problems << QStringLiteral("bucket \"%1\" cannot be part of a host name: use addressing = path")
                                  .arg(d.bucket);
        }

        // Asks whether the key was given, not whether it has a value: "key =" must reach the
        // pattern check and be refused as empty, while a file without the line keeps the default
        // pattern.
        if (const QString key = value(QStringLiteral("key")); has(QStringLiteral("key"))) {
            d.keyPattern = key;
            if (const QString problem = S3KeyPattern::check(key); !problem.isEmpty()) d.problems << problem;
        }
        if (const QString publicUrl = value(QStringLiteral("public_url")); !publicUrl.isEmpty()) {
            if (isBaseUrl(publicUrl))
                d.publicUrl = withoutTrailingSlash(publicUrl);
            else
                d.problems
                    << QStringLiteral("public_url must be an http:// or https:// address, not \"%1\"").arg(publicUrl);
        }
        // When absent, empty or "public-read", the default of true stays.
        const QString acl = value(QStringLiteral("acl"));
        if (acl == QLatin1String("private"))
            d.publicRead = false;
        else if (!acl.isEmpty() && acl != QLatin1String("public-read"))
            d.problems << QStringLiteral("acl must be public-read or private, not \"%1\"").arg(acl);
        d.storageClass = value(QStringLiteral("storage_class"));
        // The '*' lets the empty text pass, which is what a file without this key gives.
        if (!matches("^[A-Z0-9_]*\\z", d.storageClass))
            d.problems << QStringLiteral("storage_class \"%1\" is not a storage class name (such as STANDARD_IA)")
                              .arg(d.storageClass);
        if (const QString days = value(QStringLiteral("presign_days")); !days.isEmpty()) {
            // Exactly one digit is accepted, so toInt() cannot fail here; "07", "+3" and "8" are
            // all refused.
            if (matches("^[0-7]\\z", days))
                d.presignDays = days.toInt();
            else
                d.problems << QStringLiteral(
                                  "presign_days must be a whole number from 0 to 7 (a signed link lasts "
                                  "at most 7 days), not \"%1\"")
                                  .arg(days);
        }
    }

private:
    void take(const QString& key, const QString& value)
    {
        if (!isKnownKey(key)) {
            d.problems << QStringLiteral("unknown key \"%1\"").arg(key);
            return;
        }
        // The first value stays stored, and check() still tests it. The problem names the key
        // alone, as the value may be the secret.
        if (seen_.contains(key)) {
            d.problems << QStringLiteral("%1 is given twice").arg(key);
            return;
        }
        seen_.insert(key);
        values_.append({key, value});
    }

    bool has(const QString& key) const { return seen_.contains(key); }

    // Empty for an absent key as well as for an empty value; has() tells the two apart.
    QString value(const QString& key) const
    {
        for (const auto& [k, v] : values_)
            if (k == key) return v;
        return {};
    }

    QSet<QString> seen_;
    QList<QPair<QString, QString>> values_;
};

}  // namespace

bool isS3DestinationFile(const QString& fileName)
{
    // Only the end is compared, so a whole path works as well as a bare name.
    return fileName.endsWith(kS3Suffix, Qt::CaseInsensitive);
}

S3Destination readS3Destination(const QByteArray& bytes)
{
    Parser parser;
    parser.read(QString::fromUtf8(bytes));
    parser.check();
    return parser.d;
}

S3Destination loadS3Destination(const QString& path)
{
    const RegularFileRead read = readRegularFile(QFile::encodeName(path).toStdString(), kMaxFileSize);
    if (read.outcome == RegularFileRead::Outcome::Read) return readS3Destination(QByteArray::fromStdString(read.bytes));
    // A failed read returns the defaults with one problem. Name and bucket are then empty, and so
    // is displayName().
    S3Destination d;
    switch (read.outcome) {
        case RegularFileRead::Outcome::NotRegular:
            d.problems << QStringLiteral("it is not a regular file");
            break;
        case RegularFileRead::Outcome::TooLarge:
            d.problems << QStringLiteral("it is larger than %1 bytes").arg(kMaxFileSize);
            break;
        default:
            d.problems
                << QStringLiteral("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(read.error)));
    }
    return d;
}
