#include "platform/DisplaySystem.h"

#include <QGuiApplication>

#include "platform/QtDisplaySystem.h"
#include "platform/x11/X11DisplaySystem.h"

std::unique_ptr<DisplaySystem> OpenDisplaySystem()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) return OpenX11DisplaySystem();
    return OpenQtDisplaySystem();
}
