#pragma once
// The text the user sees when the storage refuses an upload. S3 services
// answer with an XML <Error> holding a Code and a Message; the codes a user
// can act on get a sentence that says what to check in the destination
// file, followed by the service's own words. Anything that may carry a
// credential (the secret, a signature, a string-to-sign the service echoes)
// is masked or left out: only Code and Message are read.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct S3ErrorReply {
    QString code;  // empty when the body is no S3 error document
    QString message;

    static S3ErrorReply parse(const QByteArray& body);
};

// The error box's text for a reply of `status`. `secrets` (the secret
// access key, the request's signature) never appear in it.
QString s3ErrorText(int status, const QByteArray& body, const QString& bucket, const QString& endpoint,
                    const QStringList& secrets);
