#include "platform/DisplaySystem.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/QtDisplaySystem.h"
#include "platform/SessionDisplay.h"
#include "platform/wayland/WaylandDisplaySystem.h"
#include "platform/x11/X11DisplaySystem.h"

std::unique_ptr<DisplaySystem> OpenDisplaySystem()
{
    const SessionDisplay session = chooseDisplaySystem();
    if (session.qtOnly) return OpenQtDisplaySystem();
    return session.kind == SessionKind::Wayland ? OpenWaylandDisplaySystem() : OpenX11DisplaySystem();
}

bool DisplaySystem::copyText(const QString& text)
{
    // X11 hands the selection to whoever asks, focus or not.
    QGuiApplication::clipboard()->setText(text);
    return true;
}
