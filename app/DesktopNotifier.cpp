#include "app/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

#include "app/ErrorBox.h"
#include "common/PrintableText.h"

namespace {

// The service's name, which is also its interface's.
QString service()
{
    return QStringLiteral("org.freedesktop.Notifications");
}

QString servicePath()
{
    return QStringLiteral("/org/freedesktop/Notifications");
}
// The service answers at once; a hung one must not hold the program long.
constexpr int kCallTimeoutMs = 3000;
constexpr int kPreviewSize = 128;  // the preview's longer side, pixels

// The "image-data" hint (iiibiiay): width, height, row stride, alpha, bits
// per sample, channels, pixels; RGBA rows have no padding, which some
// services insist on.
QDBusArgument imageHint(const QImage& rgba)
{
    QDBusArgument out;
    out.beginStructure();
    out << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), qsizetype(rgba.sizeInBytes()));
    out.endStructure();
    return out;
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

QString DesktopNotifier::bodyText(const QString& text, bool markup)
{
    // Line breaks stay (the body is paragraphs, and host errors come in two
    // lines); every other control character is shown escaped.
    QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (QString& line : lines) {
        line = QString::fromStdString(printableText(line.toStdString()));
        if (markup) line = line.toHtmlEscaped();
    }
    return lines.join(u'\n');
}

// A plain call: an interface object would first ask the service to describe
// itself, one more round trip that a stuck service makes wait too.
static QDBusMessage callService(const QString& method, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service(), servicePath(), service(), method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

bool DesktopNotifier::readsMarkup()
{
    const QDBusReply<QStringList> caps = callService(QStringLiteral("GetCapabilities"));
    // Unknown: escaped, as a service that shows markup literally is the
    // lesser harm.
    return !caps.isValid() || caps.value().contains(QStringLiteral("body-markup"));
}

bool DesktopNotifier::notifyLink(const QString& link, bool copied, const QImage& preview)
{
    const bool web = QUrl(link).scheme() == QLatin1String("https") || QUrl(link).scheme() == QLatin1String("http");
    return send(copied ? QStringLiteral("Link copied") : QStringLiteral("Link ready"), link, preview,
                web ? link : QString());
}

bool DesktopNotifier::notifyError(const QString& message)
{
    return send(applicationTitle(), message, QImage(), QString());
}

bool DesktopNotifier::send(const QString& summary, const QString& body, const QImage& preview, const QString& link)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a service (none running, none to start) the caller shows its box.
    QDBusConnectionInterface* names = bus.interface();
    if (!bus.isConnected() || !names) return false;
    if (!names->isServiceRegistered(service()).value() && !names->activatableServiceNames().value().contains(service()))
        return false;
    if (!connected_) {
        bus.connect(service(), servicePath(), service(), QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(service(), servicePath(), service(), QStringLiteral("NotificationClosed"), this,
                    SLOT(closed(uint, uint)));
        connected_ = true;
    }

    QVariantMap hints;
    if (!preview.isNull()) {
        const QImage small = preview.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGBA8888);
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageHint(small)));
    }
    // "default" is the action a click on the notification takes.
    const QStringList actions =
        link.isEmpty() ? QStringList() : QStringList{QStringLiteral("default"), QStringLiteral("Open link")};
    const bool markup = readsMarkup();
    const QDBusReply<uint> id =
        callService(QStringLiteral("Notify"),
                    {applicationTitle(), uint(0), QString(), summary, bodyText(body, markup), actions, hints, int(-1)});
    if (!id.isValid()) return false;
    if (!link.isEmpty()) links_.insert(id.value(), link);
    return true;
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    const QString link = links_.value(id);
    if (link.isEmpty() || action != QLatin1String("default")) return;
    QProcess::startDetached(QStringLiteral("xdg-open"), {link});
}

void DesktopNotifier::closed(uint id, uint)
{
    links_.remove(id);
}
