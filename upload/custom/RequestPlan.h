#pragma once
// What an upload through a custom uploader sends, worked out before anything
// is sent: the method, the final URL, the headers, the body's kind and its
// fields. The HTTP client carries the plan out; `tarnwick uploader check`
// prints it (masked, see Masking.h).
//
// The request's templates are evaluated here ({filename}, {random},
// {base64}); the Parameters are added to RequestURL's query, names and
// values percent-encoded, before any fragment (which is dropped: it is never
// sent). Only http and https URLs with a host are planned. A value that
// comes out with a line break cannot go into a header and refuses the plan.
//
// Bodies: MultipartFormData has the Arguments as text fields and the file
// under FileFormName; Binary has the file as the body, of the type a
// Content-Type header in the file names or else the type its extension
// gives; FormURLEncoded has the Arguments, encoded, as the whole body. A
// Content-Type header in the file is left out of the other two bodies:
// their type must be the one that matches the body.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "upload/custom/UploaderFile.h"

struct RequestPlan {
    QString method;
    QString url;
    NamedValues headers;  // from the file, evaluated; without Content-Type
    BodyKind body = BodyKind::MultipartFormData;
    QString contentType;      // multipart/form-data (the form adds its boundary), the file's type, or form-urlencoded
    NamedValues fields;       // the Arguments, evaluated; none for Binary
    QString fileFieldName;    // MultipartFormData only
    QString filePath;         // the capture; not sent by FormURLEncoded
    QString fileName;         // its name without folders
    QString fileContentType;  // image/jpeg, image/bmp, image/png or application/octet-stream
    QByteArray formBody;      // the whole body of FormURLEncoded
};

struct PlanResult {
    std::optional<RequestPlan> plan;
    QStringList problems;  // why there is no plan
};

// `pick` chooses for {random} (see TemplateContext).
PlanResult planRequest(const UploaderFile& uploader, const QString& filePath,
                       const std::function<qsizetype(qsizetype)>& pick = {});

// "name=value&..." percent-encoded (RFC 3986 unreserved characters stay).
QByteArray encodedPairs(const NamedValues& pairs);
// The type a file's extension gives.
QString contentTypeForFile(const QString& filePath);
