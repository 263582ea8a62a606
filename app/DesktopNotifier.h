#pragma once
// Upload results and errors as desktop notifications
// (org.freedesktop.Notifications on the session bus), for users who chose
// them over the link window and message boxes. Every call says whether the
// service took the notification, so that the caller can show its box
// instead when none runs. A notification's "Open link" action opens only
// http and https links, with xdg-open started directly (never a shell).

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // "Link copied" (or "Link ready" when it is not on the clipboard) with
    // the link, a small picture made from `preview` (none when null), and
    // the open action for web links.
    bool notifyLink(const QString& link, bool copied, const QImage& preview);
    // The error's text, as plain text.
    bool notifyError(const QString& message);

    // A text from outside made safe for a notification's body: line breaks
    // kept (CR LF as LF), other control characters escaped, and where the
    // service reads markup, the markup characters too (it must never render
    // a host's reply as markup).
    static QString bodyText(const QString& text, bool markup);

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    bool send(const QString& summary, const QString& body, const QImage& preview, const QString& link);
    bool readsMarkup();

    QHash<uint, QString> links_;  // notifications with an open action
    bool connected_ = false;
};
