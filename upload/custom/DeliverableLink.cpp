/*
 * Accepts text only as an http or https URL with a host and no whitespace or control characters.
 */
#include "upload/custom/DeliverableLink.h"

#include <QUrl>
#include <algorithm>

bool isDeliverableLink(const QString& text)
{
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
    if (!plain) return false;
    const QString scheme = text.section(QStringLiteral("://"), 0, 0).toLower();
    // Without "://", section() returns the whole text, so a bare "http" would pass the scheme
    // comparison alone.
    if (!text.contains(QStringLiteral("://")) || (scheme != u"http" && scheme != u"https")) return false;
    const QUrl url(text);
    return url.isValid() && !url.host().isEmpty();
}
