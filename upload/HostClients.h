#pragma once
// The two image-host clients: each posts a saved image the way its host's
// upload form expects and cuts the picture's link out of the reply page
// (only when the end marker closes it: see LinkBetween).
// Neither throws for a failed upload: the error text comes back for the
// caller to show, with an empty link. Only a cancelled upload throws
// (UploadCancelled), since nobody is waiting for its result.

#include <QDateTime>
#include <QString>
#include <functional>

#include "upload/HttpClient.h"

struct UploadResult {
    QString link;          // empty after a failure or when the reply holds none
    QString errorMessage;  // empty unless the upload failed
    // A custom uploader's other links, each a deliverable link or empty (the
    // built-in hosts give none).
    QString thumbnailUrl{}, deletionUrl{};
};

// `host` is "host[:port]" (plain HTTP), "http://host[:port]" or
// "https://host[:port]".

// The local time that fixes a form's boundary; tests pin it.
using FormClock = std::function<QDateTime()>;

// Server 0: POST <scheme>://<host>/. ; link "<scheme>://<host>/images/free" + found text.
UploadResult uploadToServer0(HttpClient& http, const QString& host, const QString& filePath,
                             const FormClock& clock = {});
// Server 1: POST <scheme>://<host>/ ; the link is the found text, whole.
UploadResult uploadToServer1(HttpClient& http, const QString& host, const QString& filePath,
                             const FormClock& clock = {});
