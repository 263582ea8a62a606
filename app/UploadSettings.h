#pragma once
// The upload options the tray program and the upload command both take
// from the option set, so that the two upload the same way.

#include <QString>

#include "settings/Options.h"
#include "upload/UploadQueue.h"

// The time limits, the speed limit and the extra trusted certificates of
// the options; `uploaderPath` is the custom uploader file for server 2.
UploadOptions uploadOptionsFrom(const Options& s, const QString& uploaderPath = {});
