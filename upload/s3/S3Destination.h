#pragma once
// An S3-compatible bucket as an upload destination: a small INI file
// (*.s3.ini in uploaders/) with one [s3] section, read into a plain struct
// with every reason it cannot be used. Values are taken as written after
// the '='; surrounding blanks go. Lines starting with ';' or '#' are
// comments. Unknown or repeated keys are refused rather than ignored: a
// mistyped key would otherwise upload with a default the user did not pick.
//
// No problem text ever quotes secret_access_key's value.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class S3Addressing { Path, Virtual };

struct S3Destination {
    QString name;      // shown in the Server list; the bucket when not given
    QString endpoint;  // "https://host[:port]" or "http://...", without a trailing '/'
    QString region;
    QString bucket;
    QString accessKeyId;
    QString secretAccessKey;
    S3Addressing addressing = S3Addressing::Virtual;
    QString keyPattern = QStringLiteral("{year}/{month}/{random}.{ext}");
    QString publicUrl;       // the link's base, without a trailing '/'; empty: the object's URL
    bool publicRead = true;  // acl = public-read (else private)
    QString storageClass;    // empty: none sent
    int presignDays = 0;     // 0: a plain link; 1..7: a presigned GET link

    QStringList problems;  // empty when usable
    bool usable() const { return problems.isEmpty(); }
    QString displayName() const { return name.isEmpty() ? bucket : name; }
};

inline const QString kS3Suffix = QStringLiteral(".s3.ini");

// A file name (or path) that names an S3 destination file.
bool isS3DestinationFile(const QString& fileName);

S3Destination readS3Destination(const QByteArray& bytes);
// The file at `path`; one that cannot be read gives the reason.
S3Destination loadS3Destination(const QString& path);
