#include "upload/custom/ResultTemplate.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "upload/custom/ReplyPaths.h"

namespace {

QString spelledName(const QString& name, TemplateSyntax syntax)
{
    return syntax == TemplateSyntax::Newer ? QStringLiteral("{%1}").arg(name) : QStringLiteral("$%1$").arg(name);
}

std::optional<QString> headerValue(const HostReply& reply, const QString& name)
{
    for (const auto& [key, value] : reply.headers)
        if (QString::fromLatin1(key).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value.trimmed());
    return std::nullopt;
}

QString responseText(const HostReply& reply, ResponseKind kind)
{
    switch (kind) {
        case ResponseKind::RedirectionUrl:
            return reply.url;
        case ResponseKind::LocationHeader:
            return headerValue(reply, QStringLiteral("Location")).value_or(QString());
        case ResponseKind::Headers: {
            QString all;
            for (const auto& [key, value] : reply.headers)
                all +=
                    QString::fromLatin1(key) + QStringLiteral(": ") + QString::fromUtf8(value) + QStringLiteral("\r\n");
            return all;
        }
        case ResponseKind::Text:
            break;
    }
    return QString::fromUtf8(reply.body);
}

struct RegexCall {
    QString pattern;
    QString group;  // empty: the whole match
    QString problem;
};

bool isGroupOf(const QString& group, const QString& pattern)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(group).hasMatch() || QRegularExpression(pattern).namedCaptureGroups().contains(group);
}

bool hasGroup(const QRegularExpression& re, const QString& group)
{
    bool number = false;
    const int n = group.toInt(&number);
    return number ? n >= 0 && n <= re.captureCount() : re.namedCaptureGroups().contains(group);
}

// The pattern and group of a {regex} call whose arguments are `args`.
RegexCall readRegexCall(const QStringList& args, bool regexListIndex, const QStringList& regexList)
{
    if (regexListIndex) {
        bool ok = false;
        const qsizetype n = args.value(0).toLongLong(&ok);
        if (!ok || n < 1 || n > regexList.size())
            return {{}, {}, QStringLiteral("RegexList has no entry %1").arg(args.value(0))};
        return {regexList[n - 1], args.value(1), {}};
    }
    if (args.size() >= 2) {
        const QString pattern = args.mid(0, args.size() - 1).join(u'|');
        if (isGroupOf(args.back(), pattern)) return {pattern, args.back(), {}};
    }
    return {args.join(u'|'), {}, {}};
}

class Evaluator {
public:
    Evaluator(TemplateSyntax syntax, const TemplateContext& context) : syntax_(syntax), context_(context) {}

    QString pieces(const TemplatePieces& list, bool outermost = false)
    {
        QString out;
        for (const auto& p : list) {
            if (p.function.isEmpty())
                out += p.text;
            else if (outermost && context_.urlEncodeCalls)
                out += QString::fromLatin1(QUrl::toPercentEncoding(call(p)));
            else
                out += call(p);
        }
        return out;
    }

    TemplateResult result;

private:
    QString call(const TemplatePiece& p)
    {
        QStringList args;
        for (const auto& a : p.args) args << pieces(a);
        const QString& f = p.function;
        if (isInteractiveFunction(f))
            return error(QStringLiteral("%1 asks the user a question").arg(spelledName(f, syntax_)));
        if (f == u"filename") return context_.fileName;
        if (f == u"base64") return QString::fromLatin1(args.join(u'|').toUtf8().toBase64());
        if (f == u"random") {
            if (args.isEmpty()) return {};
            const qsizetype n = args.size();
            const qsizetype i = context_.pick ? context_.pick(n) : QRandomGenerator::global()->bounded(n);
            return args.value(std::clamp<qsizetype>(i, 0, n - 1));
        }
        if (!context_.reply)
            return error(QStringLiteral("%1 reads the host's reply, which does not exist before the request is sent")
                             .arg(spelledName(f, syntax_)));
        const HostReply& reply = *context_.reply;
        if (f == u"response") return responseText(reply, context_.responseKind);
        if (f == u"responseurl") return reply.url;
        if (f == u"header") {
            if (auto v = headerValue(reply, args.value(0))) return *v;
            return nothing(QStringLiteral("the reply has no header %1").arg(args.value(0)));
        }
        QString problem;
        const QString text = responseText(reply, context_.responseKind);
        if (f == u"json" || f == u"xml") {
            const QString path = args.join(u'|');
            const auto v = f == u"json" ? findJsonValue(text.toUtf8(), path, &problem)
                                        : findXmlValue(text.toUtf8(), path, &problem);
            return v ? *v : nothing(problem);
        }
        return regex(readRegexCall(args, p.regexListIndex, context_.regexList), text);
    }

    QString regex(const RegexCall& c, const QString& text)
    {
        if (!c.problem.isEmpty()) return error(c.problem);
        const QRegularExpression re(c.pattern);
        if (!re.isValid())
            return error(QStringLiteral("bad regular expression %1: %2").arg(c.pattern, re.errorString()));
        const auto m = re.match(text);
        bool number = false;
        const int group = c.group.isEmpty() ? 0 : c.group.toInt(&number);
        const QString name = number || c.group.isEmpty() ? QString() : c.group;
        if (!m.hasMatch() || (name.isEmpty() ? m.capturedStart(group) : m.capturedStart(name)) < 0)
            return nothing(QStringLiteral("the regular expression %1 found nothing").arg(c.pattern));
        return name.isEmpty() ? m.captured(group) : m.captured(name);
    }

    QString nothing(const QString& why)
    {
        result.notFound << why;
        return {};
    }
    QString error(const QString& why)
    {
        result.errors << why;
        return {};
    }

    TemplateSyntax syntax_;
    const TemplateContext& context_;
};

void checkCalls(const TemplatePieces& list, TemplateSyntax syntax, bool replyAllowed, const QStringList& regexList,
                QStringList& problems)
{
    for (const auto& p : list) {
        for (const auto& a : p.args) checkCalls(a, syntax, replyAllowed, regexList, problems);
        if (p.function.isEmpty()) continue;
        const QString spelled = spelledName(p.function, syntax);
        if (isInteractiveFunction(p.function)) {
            problems << QStringLiteral("%1 asks the user a question while uploading").arg(spelled);
            continue;
        }
        if (!isReplyFunction(p.function)) continue;
        if (!replyAllowed) {
            problems << QStringLiteral("%1 reads the host's reply, which does not exist before the request is sent")
                            .arg(spelled);
            continue;
        }
        QStringList args;
        bool literal = true;
        for (const auto& a : p.args) {
            const auto text = literalText(a);
            literal = literal && text.has_value();
            args << text.value_or(QString());
        }
        if ((p.function == u"json" || p.function == u"xml") && args.size() > 1) {
            problems << QStringLiteral("%1 reads only the reply: a text before '|' to read instead is not supported")
                            .arg(spelled);
            continue;
        }
        if (!literal) continue;  // built while uploading: checked then
        const QString path = args.join(u'|');
        if (p.function == u"json" && !isJsonPath(path))
            problems << QStringLiteral("%1 has a malformed JSON path \"%2\"").arg(spelled, path);
        if (p.function == u"xml" && !isXmlPath(path))
            problems << QStringLiteral("%1 has a malformed XML path \"%2\"").arg(spelled, path);
        if (p.function == u"header" && path.trimmed().isEmpty())
            problems << QStringLiteral("%1 names no header").arg(spelled);
        if (p.function != u"regex") continue;
        const RegexCall c = readRegexCall(args, p.regexListIndex, regexList);
        const QRegularExpression re(c.pattern);
        if (!c.problem.isEmpty())
            problems << QStringLiteral("%1: %2").arg(spelled, c.problem);
        else if (!re.isValid())
            problems << QStringLiteral("%1: bad regular expression %2: %3").arg(spelled, c.pattern, re.errorString());
        else if (!c.group.isEmpty() && !hasGroup(re, c.group))
            problems
                << QStringLiteral("%1: the regular expression %2 has no group %3").arg(spelled, c.pattern, c.group);
    }
}

}  // namespace

TemplateResult evaluateTemplate(const QString& text, TemplateSyntax syntax, const TemplateContext& context)
{
    const ParsedTemplate parsed = parseTemplate(text, syntax);
    Evaluator evaluator(syntax, context);
    evaluator.result.errors = parsed.problems;
    evaluator.result.text = evaluator.pieces(parsed.pieces, true);
    return evaluator.result;
}

QStringList templateProblems(const QString& text, TemplateSyntax syntax, bool replyAllowed,
                             const QStringList& regexList)
{
    const ParsedTemplate parsed = parseTemplate(text, syntax);
    QStringList problems = parsed.problems;
    checkCalls(parsed.pieces, syntax, replyAllowed, regexList, problems);
    return problems;
}
