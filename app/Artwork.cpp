/*
 * Draws the program's pictures in memory with QPainter. The SVG is rendered anew for each size
 * asked for, so the icon's sizes and the splash's larger copy come straight from the vector
 * drawing and none is a scaled bitmap. The splash is painted back to front: background, dashed
 * frame, icon, then text.
 */
#include "app/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include "app/IconSvg.h"

// The icon's one drawing (data/org.tarnwick.Tarnwick.svg), also rendered
// into the installed icon sizes by the build.
static QPixmap iconPixmap(int size)
{
    QPixmap pm(size, size);
    // A new pixmap's contents are undefined, so it is cleared before the SVG is drawn over it.
    pm.fill(Qt::transparent);
    QSvgRenderer svg{QByteArray(kIconSvg)};
    QPainter p(&pm);
    svg.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(iconPixmap(size));
    return icon;
}

QPixmap splashPicture()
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
    // A margin of 24 on each side: 380 - 2 * 24 = 332 and 267 - 2 * 24 = 219.
    p.drawRect(QRectF(24, 24, 332, 219));
    p.drawPixmap(40, 56, iconPixmap(88));
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the text in step with the fixed rectangles below, whatever the screen's
    // resolution.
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
