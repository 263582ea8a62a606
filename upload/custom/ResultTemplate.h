#pragma once
// Evaluates an uploader file's templates: the result templates (URL,
// ThumbnailURL, DeletionURL, ErrorMessage) over the host's reply, and the
// request's own fields (RequestURL, Parameters, Headers, Arguments) before
// anything is sent, when there is no reply yet.
//
// Calls (older spelling in brackets):
//   {response}       the reply's text, or what the older ResponseType picks
//   {responseurl}    the address that answered (after redirects)
//   {header:Name}    a reply header, name in any letter case
//   {json:path}      see ReplyPaths.h        ($json:path$)
//   {xml:path}       see ReplyPaths.h        ($xml:path$)
//   {regex:pattern|G} the first match of pattern in the reply, group G by
//                    number or name (whole match without G). The last
//                    argument is the group only when it is a number or a
//                    name of the pattern's groups, so "a|b" stays a pattern.
//                    ($regex:N,G$, $N$, $N,G$: entry N of RegexList, from 1)
//   {filename}       the uploaded file's name
//   {random:a|b}     one of the arguments
//   {base64:text}    the UTF-8 text in base64
// {input}, {prompt} and {select} ask the user something: never evaluated.
// A call that finds nothing gives no text and is listed in `notFound`, so a
// caller can say "the URL template found nothing" instead of handing out a
// half-made link.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "upload/HostReply.h"
#include "upload/custom/TemplateSyntax.h"

// What the older ResponseType field makes {response} mean.
enum class ResponseKind { Text, RedirectionUrl, Headers, LocationHeader };

struct TemplateContext {
    const HostReply* reply = nullptr;  // null while the request is built
    QString fileName;
    QStringList regexList;
    ResponseKind responseKind = ResponseKind::Text;
    // Picks one of n choices for {random}; a fair random pick when empty.
    std::function<qsizetype(qsizetype)> pick;
    // Percent-encodes what each outermost call gives (for a template that
    // makes a URL: a file name with spaces or '#' stays one path segment).
    bool urlEncodeCalls = false;
};

struct TemplateResult {
    QString text;
    QStringList notFound;  // one line per call that found nothing
    QStringList errors;    // calls that cannot be evaluated here
};

TemplateResult evaluateTemplate(const QString& text, TemplateSyntax syntax, const TemplateContext& context);

// Problems a template shows without a reply: unclosed or unknown calls,
// questions to the user, reply calls where no reply exists
// (`replyAllowed` false), malformed paths, bad regular expressions and
// RegexList entries that do not exist.
QStringList templateProblems(const QString& text, TemplateSyntax syntax, bool replyAllowed,
                             const QStringList& regexList);
