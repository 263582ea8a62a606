#include "region/RegionView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "region/RegionScreen.h"

namespace {

const QColor kEdge(0, 170, 255);
constexpr int kMagnified = 15;  // pixels across the magnifier
constexpr int kZoom = 8;        // screen pixels per magnified pixel

QRect toQRect(const ScreenRect& r)
{
    return {r.left, r.top, r.width, r.height};
}

}  // namespace

RegionView::RegionView(RegionScreen& owner, const MonitorArea& monitor)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      owner_(owner),
      monitor_(monitor)
{
    setWindowTitle(QStringLiteral("Capture Region"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void RegionView::showOn(QScreen* screen)
{
    keysHere_ = screen->geometry().contains(QCursor::pos());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Past the window manager: exactly on the monitor, above everything
        // (docks and windows kept on top too), whatever has focus now.
        setWindowFlag(Qt::X11BypassWindowManagerHint);
        setGeometry(screen->geometry());
        show();
        raise();
        return;
    }
    // The window must be on its own output before it asks for full screen:
    // the compositor makes it full screen on the output it is placed on.
    create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
    activateWindow();
}

void RegionView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    grabKeyboard();  // the keys follow the pointer across monitors
}

ScreenPoint RegionView::pixelOf(const QMouseEvent* event) const
{
    return monitor_.toPixels(event->position().x(), event->position().y());
}

void RegionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        owner_.pressAt(pixelOf(event), event->button() == Qt::RightButton);
}

void RegionView::mouseMoveEvent(QMouseEvent* event)
{
    owner_.moveTo(pixelOf(event));
}

void RegionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) owner_.releaseAt(pixelOf(event));
}

void RegionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) owner_.doubleClickAt(pixelOf(event));
}

void RegionView::keyPressEvent(QKeyEvent* event)
{
    owner_.keyPressed(event);
}

void RegionView::paintEvent(QPaintEvent*)
{
    const ScreenRect mine = monitor_.pixels();
    QPainter p(this);
    // From here on the painter speaks screen pixels.
    p.scale(double(width()) / mine.width, double(height()) / mine.height);
    p.translate(-mine.left, -mine.top);
    const QRect area = toQRect(mine);
    p.drawImage(area.topLeft(), owner_.darkened(), area);

    const RegionSelection& sel = owner_.selection();
    if (const auto& s = sel.selection()) {
        const QRect bright = toQRect(*s) & area;
        if (!bright.isEmpty()) p.drawImage(bright.topLeft(), owner_.picture(), bright);
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(s->left - 1, s->top - 1, s->width + 1, s->height + 1));  // just outside the pixels taken
        drawReadout(p, *s);
    }
    if (const auto& w = sel.hovered()) {
        p.setPen(QPen(kEdge, 3, Qt::DashLine));
        p.drawRect(toQRect(*w).adjusted(1, 1, -2, -2));
    }
    const ScreenPoint at = sel.pointer();
    if (area.contains(at.x, at.y)) drawMagnifier(p, at);

    if (!painted_) {
        painted_ = true;
        // Viewable now, which a keyboard grab needs; no window manager gives
        // a window it does not manage the focus.
        if (keysHere_) grabKeyboard();
    }
}

void RegionView::drawReadout(QPainter& p, const ScreenRect& s) const
{
    const QString text = QStringLiteral("%1, %2   %3 × %4").arg(s.left).arg(s.top).arg(s.width).arg(s.height);
    const QRect textBox = p.fontMetrics().boundingRect(text).adjusted(-6, -3, 6, 3);
    // Above the selection, or inside it when it touches the top.
    QRect box(QPoint(s.left, s.top - textBox.height() - 4), textBox.size());
    if (box.top() < monitor_.pixels().top) box.moveTop(s.top + 4);
    p.fillRect(box, QColor(0, 0, 0, 200));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

void RegionView::drawMagnifier(QPainter& p, ScreenPoint at) const
{
    const int side = kMagnified * kZoom;
    const ScreenRect mine = monitor_.pixels();
    // Beside the pointer, on whichever side has room.
    int x = at.x + 24, y = at.y + 24;
    if (x + side > mine.right()) x = at.x - 24 - side;
    if (y + side > mine.bottom()) y = at.y - 24 - side;
    const QRect target(x, y, side, side);
    const QRect source(at.x - kMagnified / 2, at.y - kMagnified / 2, kMagnified, kMagnified);
    p.fillRect(target, Qt::black);
    p.drawImage(target, owner_.picture(), source);
    // The pixel under the pointer, framed.
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(target.left() + (kMagnified / 2) * kZoom, target.top() + (kMagnified / 2) * kZoom, kZoom - 1, kZoom - 1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(target.adjusted(0, 0, -1, -1));
}
