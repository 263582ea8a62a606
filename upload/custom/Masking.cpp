#include "upload/custom/Masking.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

constexpr qsizetype kMinSecret = 3;
constexpr qsizetype kMinWord = 8;

QString maskedQuery(const QString& query)
{
    QStringList items = query.split(u'&');
    for (QString& item : items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0)
            item = item.left(eq + 1) + kMasked;
        else if (!item.isEmpty())
            item = kMasked;
    }
    return items.join(u'&');
}

QString maskedUrl(const QString& url)
{
    QString out = url;
    // user:password@ before the first '/', '?' or '#' after the scheme.
    const qsizetype authority = out.indexOf(QStringLiteral("://")) + 3;
    qsizetype authorityEnd = out.size();
    for (const QChar c : {u'/', u'?', u'#'})
        if (const qsizetype at = out.indexOf(c, authority); at >= 0) authorityEnd = std::min(authorityEnd, at);
    if (const qsizetype at = out.lastIndexOf(u'@', authorityEnd - 1); at >= authority) {
        const qsizetype colon = out.indexOf(u':', authority);
        if (colon >= 0 && colon < at) out.replace(colon + 1, at - colon - 1, kMasked);
    }
    const qsizetype question = out.indexOf(u'?');
    if (question < 0) return out;
    qsizetype queryEnd = out.indexOf(u'#', question);
    if (queryEnd < 0) queryEnd = out.size();
    return out.left(question + 1) + maskedQuery(out.mid(question + 1, queryEnd - question - 1)) + out.mid(queryEnd);
}

// The query values of a URL (or URL template), as written and decoded.
QStringList queryValues(const QString& url)
{
    QStringList values;
    const qsizetype question = url.indexOf(u'?');
    if (question < 0) return values;
    for (const QString& item : url.mid(question + 1).section(u'#', 0, 0).split(u'&')) {
        const QString value = item.section(u'=', 1);
        values << value << QUrl::fromPercentEncoding(value.toLatin1());
    }
    return values;
}

// The password of "scheme://user:password@host", and "user:password".
QStringList credentials(const QString& url)
{
    const QString authority = url.section(QStringLiteral("://"), 1).section(u'/', 0, 0).section(u'?', 0, 0);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at < 0) return {};
    const QString userInfo = authority.left(at);
    QStringList out{userInfo, QUrl::fromPercentEncoding(userInfo.toLatin1())};
    if (userInfo.contains(u':')) {
        const QString password = userInfo.section(u':', 1);
        out << password << QUrl::fromPercentEncoding(password.toLatin1());
    }
    return out;
}

// What a {base64:...} call of literal text encodes ("user:password"), and
// the password part: a host may echo the credential decoded.
void collectBase64Texts(const TemplatePieces& pieces, QStringList& out)
{
    for (const TemplatePiece& p : pieces) {
        if (p.function == u"base64") {
            QStringList parts;
            for (const auto& arg : p.args)
                if (const auto text = literalText(arg)) parts << *text;
            if (parts.size() == qsizetype(p.args.size())) {  // no call inside: known before sending
                const QString text = parts.join(u'|');
                out << text << QString::fromLatin1(text.toUtf8().toBase64());
                if (text.contains(u':')) out << text.section(u':', 1);
            }
        }
        for (const auto& arg : p.args) collectBase64Texts(arg, out);
    }
}

// The forms a reply may carry a value in besides its own: percent-encoded,
// and escaped as JSON writes it ("\/" for '/').
QStringList escapedForms(const QString& value)
{
    QStringList forms{QString::fromLatin1(QUrl::toPercentEncoding(value))};
    QString json = value;
    json.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'/', QStringLiteral("\\/"));
    forms << json;
    forms.removeAll(value);
    return forms;
}

}  // namespace

Masker::Masker(const UploaderFile& uploader, const RequestPlan* plan)
{
    // The RequestURL itself is no secret: only its query and userinfo are.
    QStringList values = queryValues(uploader.requestUrl) + credentials(uploader.requestUrl);
    collectBase64Texts(parseTemplate(uploader.requestUrl, uploader.syntax).pieces, values);
    for (const NamedValues* list : {&uploader.headers, &uploader.arguments, &uploader.parameters})
        for (const auto& nv : *list) {
            values << nv.value;
            collectBase64Texts(parseTemplate(nv.value, uploader.syntax).pieces, values);
        }
    if (plan) {
        // The request as it was sent: evaluated templates, the final URL.
        for (const NamedValues* list : {&plan->headers, &plan->fields})
            for (const auto& nv : *list) values << nv.value;
        values << queryValues(plan->url) << credentials(plan->url);
    }
    for (const QString& value : values) add(value);
    std::sort(secrets_.begin(), secrets_.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    secrets_.removeDuplicates();
}

void Masker::add(const QString& value)
{
    QStringList candidates;
    if (value.size() >= kMinSecret) candidates << value;
    // Words of a longer value ("Bearer <token>", "user:<password>"), and
    // the text given to calls ("{base64:user:<password>}").
    static const QRegularExpression separators(QStringLiteral("[\\s:{}|]+"));
    for (const QString& word : value.split(separators, Qt::SkipEmptyParts))
        if (word.size() >= kMinWord) candidates << word;
    for (const QString& c : candidates) secrets_ << c << escapedForms(c);
}

QString Masker::mask(const QString& text) const
{
    QString out = text;
    for (const QString& secret : secrets_) out.replace(secret, kMasked);
    return maskUrls(out);
}

QString maskUrls(const QString& text)
{
    static const QRegularExpression url(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last) + maskedUrl(m.captured());
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

QStringList planPrintout(const RequestPlan& plan, const Masker& masker)
{
    QStringList lines{QStringLiteral("Method: %1").arg(plan.method), QStringLiteral("URL: %1").arg(plan.url)};
    for (const auto& h : plan.headers) lines << QStringLiteral("Header: %1: %2").arg(h.name, kMasked);
    switch (plan.body) {
        case BodyKind::MultipartFormData:
            lines << QStringLiteral("Body: %1").arg(plan.contentType);
            break;
        case BodyKind::Binary:
            lines << QStringLiteral("Body: the file, as %1").arg(plan.contentType);
            break;
        default:
            lines << QStringLiteral("Body: %1 (the file is not sent)").arg(plan.contentType);
    }
    for (const auto& f : plan.fields) lines << QStringLiteral("Field: %1 = %2").arg(f.name, kMasked);
    if (plan.body == BodyKind::MultipartFormData)
        lines
            << QStringLiteral("File field: %1 = %2 (%3)").arg(plan.fileFieldName, plan.fileName, plan.fileContentType);
    for (QString& line : lines) line = masker.mask(line);
    return lines;
}
