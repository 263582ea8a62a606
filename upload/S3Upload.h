#pragma once
// An upload to an S3-compatible bucket (a *.s3.ini destination file, see
// upload/s3/): the file is read at upload time, the capture hashed, and one
// signed PUT sent over the same HTTP client as every other upload (its
// timeouts, limits, cancel and redirect rules). A 2xx reply gives the
// planned link; any other status the storage's error as a sentence, with
// the secret and signature masked. Like the other clients it does not
// throw for a failed upload; only a cancelled one throws (UploadCancelled).

#include <QDateTime>
#include <QString>
#include <functional>

#include "upload/HostClients.h"

// The current time, UTC; tests pin it.
using SigningClock = std::function<QDateTime()>;

UploadResult uploadToS3(HttpClient& http, const QString& destinationPath, const QString& filePath,
                        const SigningClock& clock = {});
