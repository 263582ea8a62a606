#pragma once
// Keeps an uploader's tokens out of every text a user or a log sees: error
// boxes, standard error, the printout of a plan. Tokens sit in header,
// argument and URL-parameter values, in the RequestURL's own query and in
// its user:password@, so a Masker knows those values (as written in the
// file, and as sent when given the plan: evaluated templates, the final
// URL) and hides them wherever they occur in a text, longest first, whole
// values of three or more characters and any word of eight or more inside a
// longer value ("Bearer <token>"). The text a {base64:...} call encodes
// ("user:password") and its password part are hidden too, as is the base64
// itself. Each is hidden raw and in the forms a reply echoes it in:
// percent-encoded and JSON-escaped ("\/"). It also hides, in every URL in
// the text, each query value and the password of "user:password@".
// Shorter values cannot be told from ordinary words; the printout of a plan
// hides every value whatever its length.
//
// Links are not masked: a link is delivered as the host gave it.

#include <QString>
#include <QStringList>

#include "upload/custom/RequestPlan.h"
#include "upload/custom/UploaderFile.h"

inline const QString kMasked = QStringLiteral("***");

class Masker {
public:
    explicit Masker(const UploaderFile& uploader, const RequestPlan* plan = nullptr);

    QString mask(const QString& text) const;

private:
    void add(const QString& value);

    QStringList secrets_;  // longest first
};

// Every URL's query values and password masked.
QString maskUrls(const QString& text);

// What a plan would send, one line each: method, URL, headers, body kind,
// fields and the file, with every header, field and parameter value hidden.
QStringList planPrintout(const RequestPlan& plan, const Masker& masker);
