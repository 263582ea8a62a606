#pragma once
// An upload through a custom uploader file (.sxcu, see upload/custom/): the
// file is read at upload time, its request planned and sent over the same
// HTTP client as the built-in hosts (HTTP/1.1, "Connection: close"), and
// the reply read by its URL and ErrorMessage templates. Like the host
// clients it does not throw for a failed upload: a missing or unusable
// uploader file, a refused plan, a network error, a status of 400 or more
// or a URL template that finds nothing all come back as `errorMessage`,
// masked so that no token of the file shows. Only a cancelled upload
// throws (UploadCancelled).

#include <QString>

#include "upload/HostClients.h"

// `uploaderPath` is the .sxcu file; `filePath` the capture to send.
// `clock` fixes a multipart body's boundary, as for the built-in hosts.
UploadResult uploadWithUploader(HttpClient& http, const QString& uploaderPath, const QString& filePath,
                                const FormClock& clock = {});
