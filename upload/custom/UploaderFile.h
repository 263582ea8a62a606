#pragma once
// A custom uploader file (.sxcu, the JSON that ShareX writes) read into a
// plain struct, with every reason it cannot be used here.
//
// Both generations of the format are read. Older files may name the method
// RequestType, describe {response} by ResponseType and keep regular
// expressions in RegexList; their templates use $...$. As ShareX does, a
// Version up to 13.7.1 means the older spelling and a later one the newer
// {...}. A file without a Version is older too, unless it has none of the
// older fields and its templates hold newer-style calls only.
//
// Parameters, Headers and Arguments values are texts; null reads as the
// empty text and a number or true/false as its JSON text. An empty URL
// means the whole reply is the link.
//
// Usable files send the capture: RequestMethod POST or PUT (POST when not
// given), an http or https RequestURL, and a Body of MultipartFormData (the
// file under FileFormName, Arguments as text fields), Binary (the file as
// the body) or FormURLEncoded (the Arguments); an older file without a Body
// but with a FileFormName is MultipartFormData. Nothing is guessed: anything
// else (other methods or bodies, questions to the user, OAuth, headers the
// request sets itself, malformed JSON) is listed in `problems`.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "upload/custom/ResultTemplate.h"
#include "upload/custom/TemplateSyntax.h"

enum class BodyKind { None, MultipartFormData, FormUrlEncoded, Json, Xml, Binary, Unknown };

struct NamedValue {
    QString name;
    QString value;
    bool operator==(const NamedValue&) const = default;
};
using NamedValues = std::vector<NamedValue>;  // in name order (a JSON object keeps no other)

struct UploaderFile {
    QString name;  // Name, possibly empty: see displayName()
    QString version;
    QString method;      // upper case
    QString requestUrl;  // a template
    NamedValues parameters, headers, arguments;
    BodyKind body = BodyKind::None;
    QString bodyText;  // Body as written
    QString fileFormName;
    QString data;  // the JSON or XML body's template (not supported)
    QString url, thumbnailUrl, deletionUrl, errorMessage;
    QStringList regexList;
    ResponseKind responseKind = ResponseKind::Text;
    TemplateSyntax syntax = TemplateSyntax::Newer;

    QStringList problems;  // empty when the file can be used
    bool usable() const { return problems.isEmpty(); }

    // Name, or when it is empty the RequestURL's host (never its user:password@).
    QString displayName() const;
};

// Larger files are refused unread.
constexpr qint64 kMaxUploaderFileSize = 1 << 20;

UploaderFile readUploaderFile(const QByteArray& bytes);
// Reads the file at `path`; one that cannot be read gives the reason.
UploaderFile loadUploaderFile(const QString& path);
