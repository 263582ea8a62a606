#include "upload/custom/ReplyPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <memory>
#include <variant>
#include <vector>

namespace {

using JsonStep = std::variant<QString, qsizetype>;  // a name or an index

// Splits a JSON path into steps; nullopt when it is not well-formed.
std::optional<std::vector<JsonStep>> jsonSteps(QString path)
{
    if (path.startsWith(u'$')) path.remove(0, 1);
    std::vector<JsonStep> steps;
    qsizetype i = 0;
    bool needName = !path.startsWith(u'.') && !path.startsWith(u'[');
    while (i < path.size() || needName) {
        if (needName || path[i] == u'.') {
            if (!needName) ++i;
            needName = false;
            qsizetype end = i;
            while (end < path.size() && path[end] != u'.' && path[end] != u'[') ++end;
            if (end == i) return std::nullopt;
            steps.emplace_back(path.mid(i, end - i));
            i = end;
        } else if (path[i] == u'[') {
            const qsizetype close = path.indexOf(u']', i);
            if (close < 0) return std::nullopt;
            const QString inner = path.mid(i + 1, close - i - 1);
            if (inner.size() >= 2 && (inner[0] == u'\'' || inner[0] == u'"') && inner.back() == inner[0]) {
                steps.emplace_back(inner.mid(1, inner.size() - 2));
            } else {
                bool ok = false;
                const qsizetype index = inner.toLongLong(&ok);
                if (!ok || index < 0 || inner.startsWith(u'+')) return std::nullopt;
                steps.emplace_back(index);
            }
            i = close + 1;
        } else {
            return std::nullopt;
        }
    }
    return steps;
}

QString jsonText(const QJsonValue& v)
{
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Whole numbers without a fraction, as the host wrote them.
            return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default:
            return {};
    }
}

// Deeper replies are refused: the walk below is recursive.
constexpr qsizetype kMaxXmlDepth = 200;

struct XmlNode {
    QString name, prefixed;
    std::vector<std::pair<QString, QString>> attributes;  // (local or prefixed name, value)
    qsizetype textBegin = 0, textEnd = 0;                 // its text within XmlDocument::text
    std::vector<std::unique_ptr<XmlNode>> children;
};

struct XmlDocument {
    XmlNode root;
    QString text;  // all character data in document order
};

std::unique_ptr<XmlDocument> readXml(const QByteArray& reply)
{
    QXmlStreamReader reader(reply);
    auto document = std::make_unique<XmlDocument>();
    std::vector<XmlNode*> open{&document->root};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (qsizetype(open.size()) > kMaxXmlDepth) return nullptr;
                auto node = std::make_unique<XmlNode>();
                node->name = reader.name().toString();
                node->prefixed = reader.qualifiedName().toString();
                for (const auto& a : reader.attributes()) {
                    node->attributes.emplace_back(a.name().toString(), a.value().toString());
                    node->attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
                }
                node->textBegin = document->text.size();
                XmlNode* raw = node.get();
                open.back()->children.push_back(std::move(node));
                open.push_back(raw);
                break;
            }
            case QXmlStreamReader::EndElement:
                open.back()->textEnd = document->text.size();
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                document->text += reader.text();
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) return nullptr;
    return document;
}

struct XmlStep {
    bool anyDepth = false;
    QString name;       // "*" for any element
    qsizetype nth = 0;  // 1-based, 0 for every match
};

bool matches(const XmlNode& node, const QString& name)
{
    return name == u"*" || node.name == name || node.prefixed == name;
}

void collect(const XmlNode& from, const XmlStep& step, std::vector<const XmlNode*>& out)
{
    qsizetype count = 0;
    for (const auto& child : from.children) {
        if (matches(*child, step.name) && (step.nth == 0 || ++count == step.nth)) out.push_back(child.get());
        if (step.anyDepth) collect(*child, step, out);  // [N] counts among each parent's children
    }
}

struct XmlPath {
    std::vector<XmlStep> steps;
    QString attribute;  // a last "@name" step
};

std::optional<XmlPath> parseXmlPath(const QString& path)
{
    XmlPath out;
    const QStringList parts = path.split(u'/');
    bool anyDepth = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.isEmpty()) {
            if (i > 0 && !last) anyDepth = true;
            if (last) return std::nullopt;
            continue;
        }
        if (last && part == u"text()") break;
        if (last && part.startsWith(u'@')) {
            out.attribute = part.mid(1);
            if (out.attribute.isEmpty()) return std::nullopt;
            break;
        }
        XmlStep step{anyDepth, part, 0};
        anyDepth = false;
        if (const qsizetype open = part.indexOf(u'['); open >= 0) {
            bool ok = false;
            if (!part.endsWith(u']')) return std::nullopt;
            step.nth = part.mid(open + 1, part.size() - open - 2).toLongLong(&ok);
            if (!ok || step.nth < 1) return std::nullopt;
            step.name = part.left(open);
        }
        if (step.name.isEmpty() || step.name.contains(u'(') || step.name.contains(u'@')) return std::nullopt;
        out.steps.push_back(step);
    }
    if (out.steps.empty()) return std::nullopt;
    return out;
}

std::optional<QString> nothing(QString* problem, const QString& why)
{
    if (problem) *problem = why;
    return std::nullopt;
}

}  // namespace

bool isJsonPath(const QString& path)
{
    return jsonSteps(path.trimmed()).has_value();
}

bool isXmlPath(const QString& path)
{
    return parseXmlPath(path.trimmed()).has_value();
}

std::optional<QString> findJsonValue(const QByteArray& reply, const QString& path, QString* problem)
{
    const auto steps = jsonSteps(path.trimmed());
    if (!steps) return nothing(problem, QStringLiteral("\"%1\" is not a JSON path").arg(path));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (doc.isNull()) return nothing(problem, QStringLiteral("the reply is not JSON"));
    QJsonValue at = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    for (const auto& step : *steps) {
        if (const auto* name = std::get_if<QString>(&step))
            at = at.isObject() ? at.toObject().value(*name) : QJsonValue(QJsonValue::Undefined);
        else {
            const qsizetype index = std::get<qsizetype>(step);
            at = at.isArray() && index < at.toArray().size() ? at.toArray().at(index)
                                                             : QJsonValue(QJsonValue::Undefined);
        }
    }
    if (at.isUndefined() || at.isNull())
        return nothing(problem, QStringLiteral("the JSON path %1 found nothing").arg(path));
    return jsonText(at);
}

std::optional<QString> findXmlValue(const QByteArray& reply, const QString& path, QString* problem)
{
    const auto parsed = parseXmlPath(path.trimmed());
    if (!parsed) return nothing(problem, QStringLiteral("\"%1\" is not an XML path").arg(path));
    const auto document = readXml(reply);
    if (!document) return nothing(problem, QStringLiteral("the reply is not XML"));
    std::vector<const XmlNode*> at{&document->root};
    for (const auto& step : parsed->steps) {
        std::vector<const XmlNode*> next;
        for (const XmlNode* node : at) collect(*node, step, next);
        at = std::move(next);
    }
    for (const XmlNode* node : at) {
        if (parsed->attribute.isEmpty()) return document->text.mid(node->textBegin, node->textEnd - node->textBegin);
        for (const auto& [name, value] : node->attributes)
            if (name == parsed->attribute) return value;
    }
    return nothing(problem, QStringLiteral("the XML path %1 found nothing").arg(path));
}
