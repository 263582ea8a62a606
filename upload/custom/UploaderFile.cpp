/*
 * Reads a JSON uploader file into an UploaderFile and lists in its problems whatever would keep it
 * from working, instead of stopping at the first fault in a field. loadUploaderFile gets the bytes
 * from disk and passes them to readUploaderFile, which copies the fields through Reader, derives
 * the body kind and the template spelling from them, and then runs checkRequest and
 * checkTemplates. The order matters: the spelling is worked out from fields already read, and the
 * template checks depend on the spelling and on RegexList. Bytes that are not a JSON object end
 * the reading early with a single problem.
 */
#include "upload/custom/UploaderFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <cstring>

#include "common/RegularFile.h"

namespace {

// Field names are matched in any letter case, as ShareX reads them; an
// exact match wins.
QJsonValue field(const QJsonObject& object, const QString& name)
{
    // Without this first test, a variant in other letter case could be met earlier in the loop and
    // win over the exact name.
    if (object.contains(name)) return object.value(name);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    // Undefined means absent, which differs from a field written as null: has() counts the null
    // one as present.
    return QJsonValue(QJsonValue::Undefined);
}

bool has(const QJsonObject& object, const QString& name)
{
    return !field(object, name).isUndefined();
}

// Reads fields by type and collects a problem for a wrong type while giving an empty or partial
// value, so one pass can report several bad fields. It keeps a reference to the object, which must
// outlive it.
class Reader {
public:
    explicit Reader(const QJsonObject& object) : object_(object) {}

    // An absent or null field gives empty text without a problem. A number is not converted here,
    // unlike the values in map().
    QString text(const QString& name)
    {
        const QJsonValue v = field(object_, name);
        if (v.isString()) return v.toString();
        if (!v.isUndefined() && !v.isNull()) problems << QStringLiteral("%1 must be text").arg(name);
        return {};
    }

    NamedValues map(const QString& name)
    {
        const QJsonValue v = field(object_, name);
        NamedValues out;
        if (v.isUndefined() || v.isNull()) return out;
        if (!v.isObject()) {
            problems << QStringLiteral("%1 must be a JSON object of names and values").arg(name);
            return out;
        }
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A bare value is wrapped in an array because QJsonDocument holds an array or an
            // object: true becomes "[true]", and cutting the first and last character leaves
            // "true". A nested array or object is listed as a problem and left out, while the
            // other entries are kept.
            if (it->isString())
                out.push_back({it.key(), it->toString()});
            else if (it->isNull())  // ShareX writes an unset value as null
                out.push_back({it.key(), QString()});
            else if (it->isDouble() || it->isBool())  // written by hand; sent as its JSON text
                out.push_back(
                    {it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{*it}).toJson(QJsonDocument::Compact))
                                   .mid(1)
                                   .chopped(1)});
            else
                problems << QStringLiteral("%1: the value of \"%2\" must be text").arg(name, it.key());
        }
        return out;
    }

    QStringList list(const QString& name)
    {
        const QJsonValue v = field(object_, name);
        QStringList out;
        if (v.isUndefined() || v.isNull()) return out;
        const QJsonArray array = v.toArray();
        // An item that is not a string is stored as empty text, so later items keep their numbers:
        // in ["a", 5, "b"] the text "b" is still entry 3 for a template's regex call.
        for (const auto& item : array) out << item.toString();
        // toArray() gives an empty array for a value of another type, so the type is tested
        // separately. One problem covers the whole list, however many items are wrong.
        if (!v.isArray() || std::any_of(array.begin(), array.end(), [](const QJsonValue& i) { return !i.isString(); }))
            problems << QStringLiteral("%1 must be a list of texts").arg(name);
        return out;
    }

    QStringList problems;

private:
    const QJsonObject& object_;
};

// Turns the parser's byte offset into a line and column, both counted from 1. With "{", a line
// break and two spaces before an offset of 4, lineStart is 2, the line is 2 and the column is 3.
// Without a line break lastIndexOf gives -1, so lineStart is 0. The column is measured on decoded
// text, so a multi-byte letter does not count once per byte.
QString parseErrorText(const QByteArray& bytes, const QJsonParseError& error)
{
    const QByteArray before = bytes.left(error.offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("not a JSON uploader file: %1 at line %2, column %3")
        .arg(error.errorString())
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1);
}

// A dotted version ("13.7.1", "14.0") as numbers; empty when it is none.
QList<int> versionNumbers(const QString& version)
{
    // Takes the leading digits of each part and stops at the first part without any: "14.0-beta"
    // gives 14 and 0, "13.x.1" gives 13, and "v14" gives an empty list.
    QList<int> numbers;
    static const QRegularExpression leading(QStringLiteral("^\\d+"));
    for (const QString& part : version.trimmed().split(u'.')) {
        const auto m = leading.match(part);
        if (!m.hasMatch()) break;
        numbers << m.captured().toInt();
    }
    return numbers;
}

// ShareX reads files of version 13.7.1 and before (and files without a
// version) in the older spelling, migrating them as it loads them.
TemplateSyntax syntaxOf(const UploaderFile& f, const QJsonObject& object)
{
    QList<int> version = versionNumbers(f.version);
    if (!version.isEmpty()) {
        QList<int> lastOlder{13, 7, 1};
        while (version.size() < lastOlder.size()) version << 0;
        while (lastOlder.size() < version.size()) lastOlder << 0;
        return version <= lastOlder ? TemplateSyntax::Older : TemplateSyntax::Newer;
    }
    // One of these fields settles the spelling before any template is looked at, even when its
    // value is null.
    if (has(object, QStringLiteral("RequestType")) || has(object, QStringLiteral("ResponseType")) ||
        has(object, QStringLiteral("RegexList")))
        return TemplateSyntax::Older;
    // Without a version, a file written by hand in the newer spelling only
    // would be read as literal text and could never work: read it as meant.
    bool older = false, newer = false;
    // These texts must already be filled in, so this function runs after the fields are read.
    QStringList texts{f.requestUrl, f.url, f.thumbnailUrl, f.deletionUrl, f.errorMessage};
    for (const NamedValues* list : {&f.parameters, &f.headers, &f.arguments})
        for (const auto& nv : *list) texts << nv.value;
    for (const QString& t : texts) {
        older = older || hasTemplateCall(t, TemplateSyntax::Older);
        newer = newer || hasTemplateCall(t, TemplateSyntax::Newer);
    }
    // A file with both spellings, or with no call at all, counts as older: "{json:url}" alone
    // gives Newer, but a "$filename$" in one of the arguments turns the file to Older.
    return newer && !older ? TemplateSyntax::Newer : TemplateSyntax::Older;
}

// JSON and XML get their own kinds although checkRequest refuses them. The text is compared
// without trimming, so a stray space gives Unknown.
BodyKind bodyFromText(const QString& text)
{
    static const std::pair<const char*, BodyKind> kinds[] = {{"None", BodyKind::None},
                                                             {"MultipartFormData", BodyKind::MultipartFormData},
                                                             {"FormURLEncoded", BodyKind::FormUrlEncoded},
                                                             {"JSON", BodyKind::Json},
                                                             {"XML", BodyKind::Xml},
                                                             {"Binary", BodyKind::Binary}};
    for (const auto& [name, kind] : kinds)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return kind;
    return BodyKind::Unknown;
}

// An unknown name is reported and then treated as Text, so responseKind has a usable value either
// way.
ResponseKind responseFromText(const QString& text, QStringList& problems)
{
    if (text.isEmpty() || text.compare(u"Text", Qt::CaseInsensitive) == 0) return ResponseKind::Text;
    if (text.compare(u"RedirectionURL", Qt::CaseInsensitive) == 0) return ResponseKind::RedirectionUrl;
    if (text.compare(u"Headers", Qt::CaseInsensitive) == 0) return ResponseKind::Headers;
    if (text.compare(u"LocationHeader", Qt::CaseInsensitive) == 0) return ResponseKind::LocationHeader;
    problems << QStringLiteral("ResponseType %1 is unknown").arg(text);
    return ResponseKind::Text;
}

// Adds to f.problems and changes nothing else in f. It expects the method in upper case and the
// body kind already derived.
void checkRequest(UploaderFile& f, const QJsonObject& object, const QString& destination)
{
    QStringList& p = f.problems;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key().contains(QStringLiteral("oauth"), Qt::CaseInsensitive))
            p << QStringLiteral("asks for an OAuth sign-in (%1), which is not supported").arg(it.key());
    // An absent DestinationType is accepted. The names are searched for inside the text, so a list
    // of several destinations passes when one of them fits.
    if (!destination.isEmpty() && !destination.contains(QStringLiteral("ImageUploader"), Qt::CaseInsensitive) &&
        !destination.contains(QStringLiteral("FileUploader"), Qt::CaseInsensitive))
        p << QStringLiteral("is a %1, not an image or file uploader").arg(destination);
    if (f.method != u"POST" && f.method != u"PUT")
        p << QStringLiteral("RequestMethod %1 is not supported (POST or PUT)").arg(f.method);
    // The scheme must be written out, because the address is tested before its templates are
    // evaluated: one that begins with a call is refused, while a call further on is fine.
    static const QRegularExpression web(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    if (f.requestUrl.trimmed().isEmpty())
        p << QStringLiteral("has no RequestURL");
    else if (!web.match(f.requestUrl.trimmed()).hasMatch())
        p << QStringLiteral("RequestURL must be an http:// or https:// address");
    switch (f.body) {
        case BodyKind::MultipartFormData:
            if (f.fileFormName.isEmpty()) p << QStringLiteral("Body MultipartFormData needs a FileFormName");
            break;
        case BodyKind::Binary:
        case BodyKind::FormUrlEncoded:
            break;
        // None is reached in two ways, and bodyText tells them apart: it is empty when the file
        // named no Body, and holds the word when the file asked for None.
        case BodyKind::None:
            p << (f.bodyText.isEmpty()
                      ? QStringLiteral("has neither Body nor FileFormName: the capture would not be sent")
                      : QStringLiteral("Body None sends no file"));
            break;
        // Json, Xml and Unknown end up here, and the message repeats the file's own wording.
        default:
            p << QStringLiteral("Body %1 is not supported (MultipartFormData, Binary or FormURLEncoded)")
                     .arg(f.bodyText);
    }
    // The characters HTTP permits in a header name. An empty name fails too, as do names with a
    // space or a colon.
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    static const QStringList framing{QStringLiteral("Host"), QStringLiteral("Content-Length"),
                                     QStringLiteral("Transfer-Encoding"), QStringLiteral("Connection")};
    for (const auto& h : f.headers) {
        if (!token.match(h.name).hasMatch())
            p << QStringLiteral("\"%1\" is not a header name").arg(h.name);
        else if (framing.contains(h.name, Qt::CaseInsensitive))
            p << QStringLiteral("sets the %1 header, which the request sets itself").arg(h.name);
        // A line break would end the header early and turn the rest of the value into lines of its
        // own.
        if (h.value.contains(u'\r') || h.value.contains(u'\n') || h.value.contains(QChar(0)))
            p << QStringLiteral("the value of header %1 has a line break").arg(h.name);
    }
}

// Needs f.syntax and f.regexList to be set, since templateProblems parses by the one and looks up
// entry numbers in the other.
void checkTemplates(UploaderFile& f)
{
    const auto check = [&f](const QString& field, const QString& text, bool reply) {
        for (const QString& problem : templateProblems(text, f.syntax, reply, f.regexList))
            f.problems << QStringLiteral("%1: %2").arg(field, problem);
    };
    // Request fields are evaluated before there is a reply, so they pass false and a call such as
    // {json:...} in them is a problem. The result templates further down pass true.
    check(QStringLiteral("RequestURL"), f.requestUrl, false);
    check(QStringLiteral("FileFormName"), f.fileFormName, false);
    for (const auto& [list, field] : {std::pair{&f.parameters, "Parameters"}, std::pair{&f.headers, "Headers"},
                                      std::pair{&f.arguments, "Arguments"}})
        for (const auto& nv : *list) check(QStringLiteral("%1 %2").arg(QLatin1String(field), nv.name), nv.value, false);
    check(QStringLiteral("URL"), f.url, true);
    check(QStringLiteral("ThumbnailURL"), f.thumbnailUrl, true);
    check(QStringLiteral("DeletionURL"), f.deletionUrl, true);
    check(QStringLiteral("ErrorMessage"), f.errorMessage, true);
}

}  // namespace

QString UploaderFile::displayName() const
{
    if (!name.trimmed().isEmpty()) return name.trimmed();
    const QString host = QUrl(requestUrl.trimmed()).host();
    if (!host.isEmpty()) return host;
    // A host made by a template: as written, without the credentials.
    const QString authority = requestUrl.trimmed().section(QStringLiteral("://"), 1).section(u'/', 0, 0);
    // Cutting after the last '@' also handles a password that holds one: "a:b@c@{random:x|y}"
    // gives "{random:x|y}". Without an '@' the index is -1 and the whole authority is kept.
    return authority.mid(authority.lastIndexOf(u'@') + 1);
}

UploaderFile readUploaderFile(const QByteArray& raw)
{
    UploaderFile f;
    // The JSON parser would refuse a UTF-8 byte order mark. Error offsets count from after it, so
    // parseErrorText must be given bytes and not raw.
    const QByteArray bytes = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        f.problems << parseErrorText(bytes, error);
        return f;
    }
    if (!doc.isObject()) {
        f.problems << QStringLiteral("not an uploader file: the JSON is not an object");
        return f;
    }
    const QJsonObject object = doc.object();
    Reader r(object);
    f.name = r.text(QStringLiteral("Name"));
    f.version = r.text(QStringLiteral("Version"));
    const QString destination = r.text(QStringLiteral("DestinationType"));
    // RequestType is the fallback name for RequestMethod. Trimming and upper case turn " put "
    // into "PUT", which the exact comparison in checkRequest relies on.
    f.method = r.text(has(object, QStringLiteral("RequestMethod")) ? QStringLiteral("RequestMethod")
                                                                   : QStringLiteral("RequestType"))
                   .trimmed()
                   .toUpper();
    if (f.method.isEmpty()) f.method = QStringLiteral("POST");
    f.requestUrl = r.text(QStringLiteral("RequestURL"));
    f.parameters = r.map(QStringLiteral("Parameters"));
    f.headers = r.map(QStringLiteral("Headers"));
    f.arguments = r.map(QStringLiteral("Arguments"));
    f.bodyText = r.text(QStringLiteral("Body"));
    f.fileFormName = r.text(QStringLiteral("FileFormName"));
    f.data = r.text(QStringLiteral("Data"));
    f.url = r.text(QStringLiteral("URL"));
    f.thumbnailUrl = r.text(QStringLiteral("ThumbnailURL"));
    f.deletionUrl = r.text(QStringLiteral("DeletionURL"));
    f.errorMessage = r.text(QStringLiteral("ErrorMessage"));
    f.regexList = r.list(QStringLiteral("RegexList"));
    const QString responseType = r.text(QStringLiteral("ResponseType"));
    // This assignment replaces the whole list, so it comes after the last read through r and
    // before anything else adds a problem. A field read later would lose its report.
    f.problems = r.problems;
    f.responseKind = responseFromText(responseType, f.problems);
    // A Body that is given wins, even an unknown one. Without it, a FileFormName implies a
    // multipart form, and with neither the default stays for checkRequest to report.
    if (!f.bodyText.isEmpty())
        f.body = bodyFromText(f.bodyText);
    else if (!f.fileFormName.isEmpty())
        f.body = BodyKind::MultipartFormData;
    // Must follow the field reads and come before checkTemplates, which parses in the spelling
    // chosen here.
    f.syntax = syntaxOf(f, object);
    checkRequest(f, object, destination);
    checkTemplates(f);
    return f;
}

// Every outcome but Read returns an otherwise untouched UploaderFile with one problem, so callers
// check problems rather than a separate error.
UploaderFile loadUploaderFile(const QString& path)
{
    // Never blocks: a FIFO named like an uploader file would hang the caller.
    const RegularFileRead read = readRegularFile(QFile::encodeName(path).toStdString(), kMaxUploaderFileSize);
    UploaderFile f;
    switch (read.outcome) {
        case RegularFileRead::Outcome::Read:
            return readUploaderFile(QByteArray::fromStdString(read.bytes));
        case RegularFileRead::Outcome::NotRegular:
            f.problems << QStringLiteral("cannot be read: not a regular file");
            break;
        case RegularFileRead::Outcome::TooLarge:
            f.problems << QStringLiteral("is larger than %1 bytes").arg(kMaxUploaderFileSize);
            break;
        // Both outcomes carry an error number, and its system text tells a missing file from one
        // that could not be read.
        case RegularFileRead::Outcome::Missing:
        case RegularFileRead::Outcome::Failed:
            f.problems << QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(read.error)));
            break;
    }
    return f;
}
