/*
 * Copies the upload options field by field into the queue's own types, reading the option set's
 * time values as whole seconds.
 */
#include "app/UploadSettings.h"

#include <chrono>

UploadOptions uploadOptionsFrom(const Options& s, const QString& uploaderPath)
{
    return UploadOptions{
        .readTimeout = std::chrono::seconds(s.uploadTimeout),
        .connectTimeout = std::chrono::seconds(s.uploadConnectTimeout),
        .speed = {static_cast<std::size_t>(s.uploadMinSpeed), std::chrono::seconds(s.uploadSpeedWindow)},
        .tls = {.caFile = s.uploadCaFile},
        .uploaderPath = uploaderPath};
}
