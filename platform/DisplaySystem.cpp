#include "platform/DisplaySystem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/QtDisplaySystem.h"
#include "platform/SessionDisplay.h"
#include "platform/wayland/WaylandDisplaySystem.h"
#include "platform/x11/X11DisplaySystem.h"

std::unique_ptr<DisplaySystem> openDisplaySystem()
{
    const SessionDisplay session = chooseDisplaySystem();
    if (session.qtOnly) return openQtDisplaySystem();
    return session.kind == SessionKind::Wayland ? openWaylandDisplaySystem() : openX11DisplaySystem();
}

bool DisplaySystem::copyText(const QString& text)
{
    // X11 hands the selection to whoever asks, focus or not.
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QString DisplaySystem::copyPicture(const QByteArray& png)
{
    // The program owns the selection and Qt answers the pasting programs
    // (large pictures in INCR pieces).
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    return {};
}
