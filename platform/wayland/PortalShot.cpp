/*
 * Asks the desktop's screenshot portal for a picture over D-Bus and turns the file it names into
 * B, G, R, X rows. The order matters: the answer's signal is subscribed to first, then the call is
 * sent, and its reply and the later signal are each waited for in a local event loop.
 * ResponseCatcher carries the signal's content from the slot back to take(). Failures leave as
 * exceptions, with a separate type for a portal that is not installed.
 */
#include "platform/wayland/PortalShot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("The screen cannot be read: the desktop's screenshot portal %1").arg(why).toStdString());
}

// The errors of a bus where no portal, or none with a Screenshot backend,
// is installed.
bool portalMissing(const QString& errorName)
{
    // Just the errors that mean nobody serves the call count; an access error, for one, stays an
    // ordinary refusal.
    for (const char* missing :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
          "org.freedesktop.DBus.Error.UnknownMethod"})
        if (errorName == QLatin1String(missing)) return true;
    return false;
}

// Receives the one Response of a request.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    QEventLoop loop;
    // Kept besides the loop, since the signal may arrive while the loop is not running yet and
    // quit() would then be lost.
    bool answered = false;
    // Starts as a failure; 0 is success and 1 is a cancelled request.
    uint code = 2;
    QVariantMap results;

public slots:
    void response(uint c, const QVariantMap& r)
    {
        answered = true;
        code = c;
        results = r;
        loop.quit();
    }
};

void toPicture(const QImage& read, ShotPicture& into)
{
    const QImage image = read.convertToFormat(QImage::Format_RGB32);  // B, G, R, X bytes in memory
    const size_t row = size_t(image.width()) * 4;
    uint8_t* to = into.bytes.reserve(row * size_t(image.height()));
    // Copied row by row, as a QImage may pad its scan lines while the picture's rows are packed.
    for (int y = 0; y < image.height(); ++y) std::memcpy(to + size_t(y) * row, image.constScanLine(y), row);
    into.bytes.size = row * size_t(image.height());
    into.width = image.width();
    into.height = image.height();
    into.layout = ShotPicture::Layout::Bgrx;
    into.rowsInBytes(0);
}

}  // namespace

void PortalShot::take(bool pickWindow, bool /*withCursor: the portal decides*/, ShotPicture& into)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) fail(QStringLiteral("cannot be reached (no session bus)"));

    const QString token = QStringLiteral("tarnwick%1").arg(QRandomGenerator::global()->generate());
    // The request path holds the caller's unique bus name without its colon and with dots as
    // underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    ResponseCatcher catcher;
    if (!bus.connect(kPortal, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     &catcher, SLOT(response(uint, QVariantMap))))
        fail(QStringLiteral("cannot be listened to"));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    QVariantMap options;
    options[QStringLiteral("handle_token")] = token;
    // Both options follow pickWindow, so a plain screen capture asks for no dialog of the
    // portal's.
    options[QStringLiteral("modal")] = pickWindow;
    options[QStringLiteral("interactive")] = pickWindow;
    call << QStringLiteral("wayland:") << options;
    // Started on demand, the portal's services have taken 25 s to answer
    // their first call: a user waiting that long is told why.
    QTimer notice;
    notice.setSingleShot(true);
    QObject::connect(&notice, &QTimer::timeout, [] {
        std::fputs("Tarnwick: the desktop's screenshot service is starting; waiting for it\n", stderr);
    });
    notice.start(noticeAfterMs_);
    // Sent without blocking, so that the event loop below can run the notice timer and deliver an
    // early Response.
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs_);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop wait;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
        // Leaves out mouse and keyboard events, so the user cannot set off another action in this
        // program's windows from inside the wait.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QDBusMessage reply = pending.reply();
    // Thrown as its own type so that a caller can tell a missing portal from one that refused.
    if (reply.type() == QDBusMessage::ErrorMessage && portalMissing(reply.errorName()))
        throw ShotPathMissing(
            QStringLiteral("The screen cannot be read: the desktop's screenshot portal %1")
                .arg(QStringLiteral(
                         "is not there (%1): install xdg-desktop-portal and the portal for this desktop: "
                         "xdg-desktop-portal-wlr (sway and other wlroots compositors), xdg-desktop-portal-gnome "
                         "(GNOME) or xdg-desktop-portal-kde (KDE Plasma)")
                         .arg(reply.errorMessage()))
                .toStdString());
    if (reply.type() == QDBusMessage::ErrorMessage) fail(QStringLiteral("refused: %1").arg(reply.errorMessage()));

    // The reply names the request's real path (older portals chose their own).
    const QString replied = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // The subscription moves to the path the portal really uses; otherwise its Response would go
    // unheard.
    if (!replied.isEmpty() && replied != requestPath) {
        bus.disconnect(kPortal, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                       QStringLiteral("Response"), &catcher, SLOT(response(uint, QVariantMap)));
        bus.connect(kPortal, replied, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                    &catcher, SLOT(response(uint, QVariantMap)));
    }
    // The Response may already have come during the wait for the reply, and running the loop then
    // would sit out the whole timeout for nothing.
    if (!catcher.answered) {
        // This wait has a timeout of its own, so with the default of 30000 ms the two waits
        // together can last about a minute. The catcher's loop is the timer's receiver, so the
        // timer cannot fire into a loop that is gone.
        QTimer::singleShot(timeoutMs_, &catcher.loop, &QEventLoop::quit);
        catcher.loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!catcher.answered) fail(QStringLiteral("did not answer within %1 seconds").arg(timeoutMs_ / 1000));
    // Told apart from other failures because the user chose it.
    if (catcher.code == 1) fail(QStringLiteral("was cancelled"));
    if (catcher.code != 0) fail(QStringLiteral("refused the screenshot (was access denied before?)"));

    const QUrl uri(catcher.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) fail(QStringLiteral("handed back no file"));
    const QString path = uri.toLocalFile();
    const QImage image(path);
    // The QImage has decoded the whole file into memory, so it can go now. Removing it before the
    // null test also clears away a file that could not be decoded.
    QFile::remove(path);  // ours now; on wlroots a world-readable file in /tmp
    if (image.isNull()) fail(QStringLiteral("handed back a file that is not a picture"));
    toPicture(image, into);
}

#include "PortalShot.moc"
