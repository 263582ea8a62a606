#pragma once
// Finding one value in a host's reply by a path, as uploader templates ask.
//
// JSON paths: dotted names and [N] indexes from the top ("data.files[0].url"),
// optionally led by "$" or "$."; ['name'] or ["name"] for a name with dots.
// A string gives its text, a number or true/false its JSON spelling, an
// object or array its compact JSON; null, a missing name or index, or a
// reply that is not JSON is "nothing found".
//
// XML paths: the XPath subset that uploader files use: "/a/b/c" from the
// root, "//c" anywhere below, "b[2]" the second such child (from 1), "*" any
// element, a last step "@name" for an attribute or "text()". The first
// element matched gives its text (all text inside it). Names compare with or
// without their namespace prefix. A reply that is not well-formed XML finds
// nothing.

#include <QByteArray>
#include <QString>
#include <optional>

// `problem` (when given) says why nothing was found.
std::optional<QString> findJsonValue(const QByteArray& reply, const QString& path, QString* problem = nullptr);
std::optional<QString> findXmlValue(const QByteArray& reply, const QString& path, QString* problem = nullptr);

// Whether a path is well-formed (checked when a file is loaded).
bool isJsonPath(const QString& path);
bool isXmlPath(const QString& path);
