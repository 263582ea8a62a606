#include "upload/custom/RequestPlan.h"

#include <QFileInfo>
#include <QUrl>

#include "common/PercentEncoding.h"

namespace {

class PlanBuilder {
public:
    PlanBuilder(const UploaderFile& f, const QString& filePath, const std::function<qsizetype(qsizetype)>& pick) : f_(f)
    {
        context_.fileName = QFileInfo(filePath).fileName();
        context_.regexList = f.regexList;
        context_.pick = pick;
    }

    QString value(const QString& field, const QString& text, bool forUrl = false)
    {
        context_.urlEncodeCalls = forUrl;
        const TemplateResult r = evaluateTemplate(text, f_.syntax, context_);
        for (const QString& e : r.errors) problems << QStringLiteral("%1: %2").arg(field, e);
        return r.text;
    }

    NamedValues values(const QString& field, const NamedValues& list)
    {
        NamedValues out;
        for (const auto& nv : list) out.push_back({nv.name, value(field + u' ' + nv.name, nv.value)});
        return out;
    }

    QStringList problems;

private:
    const UploaderFile& f_;
    TemplateContext context_;
};

// What cannot stand in a URL as written (spaces, controls, anything outside
// ASCII, quotes and the like) goes out as %XX of its UTF-8 bytes; the URL's
// own delimiters and '%' stay as written, so an encoded URL stays the same.
QString encodedUrlText(const QString& text)
{
    return QString::fromStdString(percentEncoded(text.toStdString(), "\"<>\\^`{|}"));
}

// RequestURL checked and joined with the encoded Parameters.
QString finalUrl(const QString& evaluated, const NamedValues& parameters, QStringList& problems)
{
    QString base = encodedUrlText(evaluated.trimmed());
    if (const qsizetype hash = base.indexOf(u'#'); hash >= 0) base.truncate(hash);
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        problems << QStringLiteral("RequestURL is not an http:// or https:// address with a host");
        return {};
    }
    if (parameters.empty()) return base;
    const QString query = QString::fromLatin1(encodedPairs(parameters));
    if (base.contains(u'?'))
        return base + (base.endsWith(u'?') || base.endsWith(u'&') ? QString() : QStringLiteral("&")) + query;
    return base + u'?' + query;
}

bool isContentType(const NamedValue& h)
{
    return h.name.compare(u"Content-Type", Qt::CaseInsensitive) == 0;
}

}  // namespace

QByteArray encodedPairs(const NamedValues& pairs)
{
    QByteArray out;
    for (const auto& nv : pairs) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(nv.name) + '=' + QUrl::toPercentEncoding(nv.value);
    }
    return out;
}

QString contentTypeForFile(const QString& filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg") return QStringLiteral("image/jpeg");
    if (suffix == u"bmp") return QStringLiteral("image/bmp");
    if (suffix == u"png") return QStringLiteral("image/png");
    return QStringLiteral("application/octet-stream");
}

PlanResult planRequest(const UploaderFile& f, const QString& filePath, const std::function<qsizetype(qsizetype)>& pick)
{
    if (!f.usable()) return {std::nullopt, f.problems};
    PlanBuilder build(f, filePath, pick);
    RequestPlan plan;
    plan.method = f.method;
    plan.body = f.body;
    plan.filePath = filePath;
    plan.fileName = QFileInfo(filePath).fileName();
    plan.fileContentType = contentTypeForFile(filePath);
    const QString requestUrl = build.value(QStringLiteral("RequestURL"), f.requestUrl, true);
    const NamedValues parameters = build.values(QStringLiteral("Parameters"), f.parameters);
    // A binary body is the file alone: the Arguments have nowhere to go.
    if (f.body != BodyKind::Binary) plan.fields = build.values(QStringLiteral("Arguments"), f.arguments);
    QString contentTypeHeader;
    for (const auto& h : build.values(QStringLiteral("Headers"), f.headers)) {
        if (h.value.contains(u'\r') || h.value.contains(u'\n') || h.value.contains(QChar(0)))
            build.problems << QStringLiteral("the value of header %1 has a line break").arg(h.name);
        if (isContentType(h))
            contentTypeHeader = h.value;
        else
            plan.headers.push_back(h);
    }
    switch (f.body) {
        case BodyKind::MultipartFormData:
            plan.contentType = QStringLiteral("multipart/form-data");
            plan.fileFieldName = build.value(QStringLiteral("FileFormName"), f.fileFormName);
            break;
        case BodyKind::Binary:
            plan.contentType = contentTypeHeader.isEmpty() ? plan.fileContentType : contentTypeHeader;
            break;
        default:
            plan.contentType = QStringLiteral("application/x-www-form-urlencoded");
            plan.formBody = encodedPairs(plan.fields);
    }
    plan.url = finalUrl(requestUrl, parameters, build.problems);
    if (!build.problems.isEmpty()) return {std::nullopt, build.problems};
    return {plan, {}};
}
