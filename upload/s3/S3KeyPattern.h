#pragma once
// The object key pattern of an S3 destination. Placeholders: {year},
// {month}, {day} (UTC would surprise users: the local date, as capture
// names use), {time} as hh.mm.ss, {random} 16 hex characters, {name} the
// capture's file name without its extension and {ext} the extension
// without its dot. Everything else is taken as written; a key never starts
// with '/', and "//" is folded (an empty path segment makes an object no
// browser link reaches).

#include <QDateTime>
#include <QString>

class S3KeyPattern {
public:
    // Why the pattern cannot be used (an unknown or unclosed placeholder,
    // nothing left once expanded), or empty.
    static QString check(const QString& pattern);

    // `random` is the 16 hex characters {random} stands for.
    static QString expand(const QString& pattern, const QDateTime& localTime, const QString& fileName,
                          const QString& random);

    // 16 lower-case hex characters from a strong random source.
    static QString randomHex();
};
