/*
 * Checks a key pattern and expands it into an object key. Both operations split the pattern with
 * walk() and so agree on what a placeholder is, and both use folded() for slashes. A pattern
 * should pass check() first: expand() reports nothing, leaves out unknown placeholders and stops
 * at an open brace.
 */
#include "upload/s3/S3KeyPattern.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Each name here needs its branch in expand(); one without it would pass the check and expand to
// nothing.
bool isPlaceholder(const QString& name)
{
    for (const char* known : {"year", "month", "day", "time", "random", "name", "ext"})
        if (name == QLatin1String(known)) return true;
    return false;
}

// Calls `literal` for text and `placeholder` for each {name}; false when a
// brace is left open.
template <typename Literal, typename Placeholder>
bool walk(const QString& pattern, Literal literal, Placeholder placeholder)
{
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', at);
        if (open < 0) {
            literal(pattern.mid(at));
            return true;
        }
        const qsizetype close = pattern.indexOf(u'}', open);
        if (close < 0) return false;
        // "a/{year}{ext}" gives the text "a/", the name "year", an empty text and the name "ext".
        // A '}' without a '{' before it is ordinary text.
        literal(pattern.mid(at, open - at));
        placeholder(pattern.mid(open + 1, close - open - 1));
        at = close + 1;
    }
    return true;
}

// One pass is not enough: "//a///b" becomes "/a//b", then "/a/b", and loses its first '/' to give
// "a/b". A '/' at the end stays.
QString folded(QString key)
{
    while (key.contains(QStringLiteral("//"))) key.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (key.startsWith(u'/')) key.remove(0, 1);
    return key;
}

}  // namespace

QString S3KeyPattern::check(const QString& pattern)
{
    QString unknown;
    const bool closed = walk(
        pattern, [](const QString&) {},
        [&](const QString& name) {
            // Keeps the first unknown name, the one the problem quotes.
            if (unknown.isEmpty() && !isPlaceholder(name)) unknown = name;
        });
    if (!closed) return QStringLiteral("key has a '{' without its '}'");
    if (!unknown.isEmpty())
        return QStringLiteral(
                   "key has an unknown placeholder {%1} (known: {year} {month} {day} {time} {random} "
                   "{name} {ext})")
            .arg(unknown);
    if (folded(pattern).isEmpty()) return QStringLiteral("key is empty");
    return {};
}

QString S3KeyPattern::expand(const QString& pattern, const QDateTime& localTime, const QString& fileName,
                             const QString& random)
{
    // Only the text of the name is split: "shot.tar.gz" gives "shot.tar" and "gz".
    const QFileInfo file(fileName);
    QString key;
    walk(
        pattern, [&](const QString& text) { key += text; },
        [&](const QString& name) {
            if (name == u"year")
                key += localTime.toString(QStringLiteral("yyyy"));
            else if (name == u"month")
                key += localTime.toString(QStringLiteral("MM"));
            else if (name == u"day")
                key += localTime.toString(QStringLiteral("dd"));
            else if (name == u"time")
                key += localTime.toString(QStringLiteral("hh.mm.ss"));
            else if (name == u"random")
                key += random;
            else if (name == u"name")
                key += file.completeBaseName();
            else if (name == u"ext")
                key += file.suffix();
        });
    // Folding comes after the values are in, since an empty one can bring two slashes together:
    // "a/{ext}/b" for a file without a suffix gives "a//b", then "a/b".
    return folded(key);
}

QString S3KeyPattern::randomHex()
{
    // Padding with zeros keeps the length at 16 digits for small numbers too: 255 gives
    // 00000000000000ff.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}
