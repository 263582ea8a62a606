#include "app/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// A camera viewfinder: a rounded body with a lens and a red record dot.
static QPixmap IconPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QRectF body(s * 0.06, s * 0.22, s * 0.88, s * 0.66);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
    g.setColorAt(1, QColor(0x1d, 0x3b, 0x5c));
    p.setPen(QPen(QColor(0x10, 0x20, 0x30), qMax(1.0, s / 24)));
    p.setBrush(g);
    p.drawRoundedRect(body, s * 0.1, s * 0.1);
    p.drawRect(QRectF(s * 0.30, s * 0.12, s * 0.28, s * 0.12));
    p.setBrush(QColor(0xe8, 0xf0, 0xf8));
    p.drawEllipse(QPointF(s * 0.5, s * 0.55), s * 0.22, s * 0.22);
    p.setBrush(QColor(0x20, 0x40, 0x60));
    p.drawEllipse(QPointF(s * 0.5, s * 0.55), s * 0.12, s * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x20, 0x20));
    p.drawEllipse(QPointF(s * 0.8, s * 0.33), s * 0.07, s * 0.07);
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(IconPixmap(size));
    return icon;
}

QPixmap SplashPicture()
{
    QPixmap pm(380, 267);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 267);
    bg.setColorAt(0, QColor(0x24, 0x4a, 0x73));
    bg.setColorAt(1, QColor(0x0f, 0x1f, 0x33));
    p.fillRect(pm.rect(), bg);
    // A dashed selection rectangle, the tool's trade mark.
    p.setPen(QPen(QColor(0xe0, 0x30, 0x30), 2, Qt::DashLine));
    p.drawRect(QRectF(24, 24, 332, 219));
    p.drawPixmap(40, 56, IconPixmap(88));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(140, 62, 200, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwick"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0xc8, 0xd8, 0xe8));
    p.drawText(QRectF(142, 108, 200, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("version %1").arg(kProgramVersion));
    p.drawText(QRectF(40, 172, 300, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Print Screen: capture the screen"));
    p.drawText(QRectF(40, 196, 300, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Scroll Lock: capture a window"));
    return pm;
}
