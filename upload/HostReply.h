#pragma once
// A host's final reply to an upload, as the HTTP client hands it on to
// whatever reads the link out of it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct HostReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;  // as received, in order
    QByteArray body;
    QString url;  // the address that answered
};
