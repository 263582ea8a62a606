#pragma once
// The pieces of an upload URL that the request needs. The request target is
// kept exactly as written ("/." must stay "/.", which QUrl would normalise).

#include <QString>
#include <cstdint>
#include <optional>

struct HttpUrl {
    QString scheme;  // lower case
    QString host;
    std::uint16_t port = 80;  // 443 for https when none is given
    bool portGiven = false;
    QString target;  // path, plus "?" and the query when there is one; ASCII without
                     // controls or spaces (those are %XX-encoded)

    bool secure() const { return scheme == QLatin1String("https"); }
    // "host" or "host:port" as the Host header shows it: the port only
    // when it is not the scheme's own (80, or 443 for https).
    QString hostHeader() const;
    QString toString() const;

    // Absolute URLs only ("scheme://host[:port][/path][?query]"); a host
    // with a control character or a space is no host.
    static std::optional<HttpUrl> parse(const QString& url);
    // A Location value, absolute or relative to `base`.
    static std::optional<HttpUrl> resolve(const HttpUrl& base, const QString& location);
};
