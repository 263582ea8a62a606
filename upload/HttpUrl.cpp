#include "upload/HttpUrl.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "common/PercentEncoding.h"

namespace {

// Control characters, spaces and anything outside ASCII cannot stand in a
// request line: they go out as %XX of their UTF-8 bytes. Everything else,
// '%' included, stays as written, so an encoded target stays the same.
QString encodedTarget(const QString& target)
{
    return QString::fromStdString(percentEncoded(target.toStdString()));
}

bool isPlainHost(const QString& host)
{
    return !host.isEmpty() &&
           std::none_of(host.begin(), host.end(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; });
}

}  // namespace

QString HttpUrl::hostHeader() const
{
    return port == (secure() ? 443 : 80) ? host : host + QLatin1Char(':') + QString::number(port);
}

QString HttpUrl::toString() const
{
    QString authority = host;
    if (portGiven) authority += QLatin1Char(':') + QString::number(port);
    return scheme + QStringLiteral("://") + authority + target;
}

std::optional<HttpUrl> HttpUrl::parse(const QString& url)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://([^/?#:]*)(?::([0-9]*))?([/?][^#]*)?(?:#.*)?\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = pattern.match(url);
    if (!m.hasMatch() || !isPlainHost(m.captured(2))) return std::nullopt;
    HttpUrl u;
    u.scheme = m.captured(1).toLower();
    u.host = m.captured(2);
    if (u.secure()) u.port = 443;
    if (!m.captured(3).isEmpty()) {
        bool ok = false;
        const uint port = m.captured(3).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        u.port = static_cast<std::uint16_t>(port);
        u.portGiven = true;
    }
    u.target = encodedTarget(m.captured(4));
    if (u.target.isEmpty() || u.target.startsWith(QLatin1Char('?'))) u.target.prepend(QLatin1Char('/'));
    return u;
}

std::optional<HttpUrl> HttpUrl::resolve(const HttpUrl& base, const QString& location)
{
    static const QRegularExpression hasScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (hasScheme.match(location).hasMatch()) return parse(location);
    const QUrl resolved = QUrl(base.toString()).resolved(QUrl(location));
    return parse(resolved.toString(QUrl::FullyEncoded | QUrl::RemoveFragment));
}
