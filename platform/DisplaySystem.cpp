#include "platform/DisplaySystem.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/QtDisplaySystem.h"
#include "platform/wayland/WaylandDisplaySystem.h"
#include "platform/x11/X11DisplaySystem.h"

std::unique_ptr<DisplaySystem> OpenDisplaySystem()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) return OpenX11DisplaySystem();
    if (qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return OpenWaylandDisplaySystem();
    return OpenQtDisplaySystem();
}

bool DisplaySystem::copyText(const QString& text)
{
    // X11 hands the selection to whoever asks, focus or not.
    QGuiApplication::clipboard()->setText(text);
    return true;
}
