#pragma once
// The uploader files in uploaders/, read as the program reads them.

#include <QString>
#include <ostream>

#include "upload/custom/UploaderFile.h"

inline QString uploaderPath(const char* name)
{
    return QStringLiteral(TW_UPLOADERS_DIR "/") + QLatin1String(name);
}

inline UploaderFile uploader(const char* name)
{
    return loadUploaderFile(uploaderPath(name));
}

// Readable values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void printTo(const NamedValue& v, std::ostream* os)
{
    *os << v.name.toStdString() << '=' << v.value.toStdString();
}
