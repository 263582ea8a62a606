/*
 * Reports screen rectangles, the pointer and a screen picture in device pixels. The rectangle and
 * picture functions ask OnX11() first, then use either the shared X11Screen or Qt's primary
 * screen, whose logical rectangles are multiplied by its pixel ratio. QtPointerPixels goes through
 * Qt in either case.
 */
#include "platform/PrimaryScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

ScreenRect ToPixels(const QRect& r, qreal ratio) {
    // Position and size are rounded separately: at ratio 1.5 a width of 1281 becomes 1921.5, then
    // 1922.
    return {int32_t(qRound(r.x() * ratio)), int32_t(qRound(r.y() * ratio)), int32_t(qRound(r.width() * ratio)),
            int32_t(qRound(r.height() * ratio))};
}

}  // namespace

bool OnX11() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection();
}

ScreenRect PrimaryScreenPixels() {
    if (OnX11()) return X11Screen::instance().primaryScreen();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? ToPixels(screen->geometry(), screen->devicePixelRatio()) : ScreenRect{};
}

ScreenRect DesktopPixels() {
    if (OnX11()) return X11Screen::instance().rootRect();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the desktop is one pixel, not the empty rectangle that PrimaryScreenPixels
    // gives.
    return screen ? ToPixels(screen->virtualGeometry(), screen->devicePixelRatio()) : ScreenRect{0, 0, 1, 1};
}

QPoint QtPointerPixels() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint p = QCursor::pos();
    return {qRound(p.x() * ratio), qRound(p.y() * ratio)};
}

QImage GrabPrimaryScreenPixels() {
    if (!OnX11()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    X11Screen& x11 = X11Screen::instance();
    // Clipped to the root window so that the copy asks for no pixels outside it.
    const ScreenRect area = Intersect(x11.primaryScreen(), x11.rootRect());
    if (area.empty()) return {};
    // B, G, R, X bytes are QImage's RGB32 on the little-endian machines we run on.
    QImage picture(area.width, area.height, QImage::Format_RGB32);
    if (picture.isNull() || !x11.copyRootArea(area, picture.bits(), size_t(picture.bytesPerLine()))) return {};
    return picture;
}
