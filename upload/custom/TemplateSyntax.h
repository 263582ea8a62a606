#pragma once
// The template language of custom uploader files, parsed into literal text
// and calls. Two spellings exist:
//   older (files up to version 13.7.1)     $name$, $name:arg|arg$, and $N$ or
//                                          $N,G$ for entry N of RegexList
//   newer (later versions)                 {name}, {name:arg|arg}; arguments
//                                          may hold further calls
// A backslash makes the next {, }, |, $ or \ literal; before any other
// character it stays (so "\d" reaches a regular expression unchanged).
// Parsing never fails: what is not a call of a known name stays text, so a
// regular expression's "{2,3}" or a price's "$5" are safe. What cannot be
// right (an unclosed call, an unknown name given arguments) is listed.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class TemplateSyntax { Older, Newer };

struct TemplatePiece {
    QString text;      // the literal text, when `function` is empty
    QString function;  // lower case; "regex" for the older $N$ and $N,G$ too
    std::vector<std::vector<TemplatePiece>> args;
    bool regexListIndex = false;  // older syntax: args[0] numbers a RegexList entry
};
using TemplatePieces = std::vector<TemplatePiece>;

struct ParsedTemplate {
    TemplatePieces pieces;
    QStringList problems;
};

ParsedTemplate parseTemplate(const QString& text, TemplateSyntax syntax);

// Names of the calls this reader knows, supported or not.
bool isTemplateFunction(const QString& lowerName);
// Calls that ask the user something while uploading.
bool isInteractiveFunction(const QString& lowerName);
// Calls that read the host's reply.
bool isReplyFunction(const QString& lowerName);

// Whether `text` holds a well-formed call of a known name in the given
// spelling (used to tell which spelling a file without a version uses).
bool hasTemplateCall(const QString& text, TemplateSyntax syntax);

// An argument's text, when it holds no call.
std::optional<QString> literalText(const TemplatePieces& pieces);
