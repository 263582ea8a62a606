#pragma once
// The one signed PUT that stores a capture in an S3 destination, and the
// link it will have. The PUT always carries x-amz-content-sha256 (the
// payload's real hash) and x-amz-date, and signs them with Host,
// Content-Type and the x-amz-acl and x-amz-storage-class it sends. The
// link is public_url + key when one is set, else the object's address at
// the endpoint in the chosen addressing; with presign_days it is a
// presigned GET at the endpoint (a signature is only valid for the host
// it was made for, so a public_url is not used then).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "upload/s3/S3Destination.h"

struct S3UploadPlan {
    QString url;  // of the PUT, its key URI-encoded
    // Sent as they are; the HTTP client adds Host and Content-Length.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    QString objectKey;
    QString link;
    std::string signature;  // of the PUT, kept out of messages
};

// `nowUtc` signs the request; `localTime` fills the key's date
// placeholders. `payloadHash` is the file's hex SHA-256.
S3UploadPlan planS3Upload(const S3Destination& destination, const QString& fileName, const std::string& payloadHash,
                          const std::string& contentType, const QDateTime& nowUtc, const QDateTime& localTime,
                          const QString& random);

// What the PUT would send, one line each, the signature and secret hidden.
QStringList s3PlanPrintout(const S3Destination& destination, const S3UploadPlan& plan);
