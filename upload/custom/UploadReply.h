#pragma once
// What a host's reply to a custom uploader's request means: the link (and
// thumbnail and deletion links), or the error text to show. An empty URL
// template means the whole reply (trimmed) is the link. A status of 400 or
// more, a URL template that finds nothing, or a result that is no
// deliverable link (see DeliverableLink.h) is an error; its text is the
// file's ErrorMessage template when that gives any, else a description of
// what went wrong. Error texts are masked (see Masking.h), with the request
// as it was sent when `plan` is given: the reply may echo a token. The links
// are the host's own and are left as they are.

#include <QString>

#include "upload/custom/RequestPlan.h"
#include "upload/custom/ResultTemplate.h"
#include "upload/custom/UploaderFile.h"

struct UploadLinks {
    QString url{}, thumbnailUrl{}, deletionUrl{};  // empty when not found
    QString error{};                               // set when the upload failed
    bool ok() const { return error.isEmpty(); }
};

// `fileName` is the uploaded file's name, for {filename}.
UploadLinks readUploadReply(const UploaderFile& uploader, const HostReply& reply, const QString& fileName,
                            const RequestPlan* plan = nullptr);
