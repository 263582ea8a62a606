#pragma once
// The pieces the HTTP client's two kinds of exchange share (HttpClient.cpp
// posts forms, HttpClientSend.cpp sends custom requests). Internal to the
// client.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <cstddef>

#include "upload/HttpUrl.h"
#include "upload/UploadErrors.h"

using std::chrono::milliseconds;

inline constexpr milliseconds kNoLimit{-1};

// HTTP and HTTPS are spoken. Another scheme that names a port is tried as
// plain HTTP on that port, as the original client did (UnknownProtocol).
void checkScheme(const HttpUrl& url);
HttpUrl parseUrl(const QString& text);
// The scheme tells the cookie jar whether cookies marked Secure may go along.
QUrl cookieUrl(const HttpUrl& url);

// Where a body's bytes go: kept, or only counted when they are dropped.
// Past the limit the body is refused: before reading, where its size is
// announced, else as soon as it gets there.
struct BodySink {
    QByteArray* into;  // null: dropped
    std::size_t limit;
    std::size_t total = 0;

    void expect(unsigned long long more) const
    {
        if (more > limit - total) throw ReplyTooLarge();
    }
    void add(const char* data, std::size_t size)
    {
        expect(size);
        if (into) into->append(data, static_cast<qsizetype>(size));
        total += size;
    }
};
