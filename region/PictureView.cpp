#include "region/PictureView.h"

#include <QMouseEvent>
#include <QPainter>

PictureView::PictureView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The picture and the mouse are in screen pixels, one picture pixel on one
// screen pixel, whatever Qt's scale factor; Qt's units are used only to talk
// to Qt.
QPoint PictureView::toPixels(QPointF logical) const
{
    const qreal ratio = devicePixelRatioF();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}

void PictureView::updatePixels(const QRect& pixels)
{
    const qreal ratio = devicePixelRatioF();
    update(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio)
               .toAlignedRect());
}

void PictureView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    if (Picture.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    p.scale(1 / ratio, 1 / ratio);
    const QRectF r = event->rect();
    const QRect pixels = QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
    p.drawImage(pixels.topLeft(), Picture, pixels);
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit mouseDown(at.x(), at.y());
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit mouseMove(at.x(), at.y());
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit mouseUp(at.x(), at.y());
}
