#include "region/SelectionScreen.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/DisplaySystem.h"
#include "region/PictureView.h"
#include "region/Selection.h"
#include "ui/FormFont.h"

namespace {

const QColor kOutline(255, 0, 0);

// A text at its top-left point, opaque on white as the number box wants.
QRect drawTextAt(QPainter& p, int x, int y, const QString& text)
{
    const QRect box(QPoint(x, y), p.fontMetrics().size(Qt::TextSingleLine, text));
    p.fillRect(box, Qt::white);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return box;
}

// The outline from s to c (the end pixel of each line left out, as the
// classic LineTo does) and the number box beside the pointer. Returns the
// area drawn on.
QRect drawSelection(QImage& canvas, SelectionPoint s, SelectionPoint c)
{
    QPainter p(&canvas);
    p.setFont(formFont());
    const int w = c.x - s.x, h = c.y - s.y;
    p.fillRect(QRect(s.x, s.y, w, 1), kOutline);  // top, to (cx, sy)
    p.fillRect(QRect(c.x, s.y, 1, h), kOutline);  // right, to (cx, cy)
    p.fillRect(QRect(s.x, s.y, 1, h), kOutline);  // left, to (sx, cy)
    p.fillRect(QRect(s.x, c.y, w, 1), kOutline);  // bottom, to (cx, cy)
    QRect area(s.x, s.y, w + 1, h + 1);

    // Number box (cx+5, cy+5)-(cx+110, cy+42), right and bottom exclusive.
    const QRect box(c.x + 5, c.y + 5, 105, 37);
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    area |= box;
    p.setPen(Qt::black);
    area |= drawTextAt(p, c.x + 10, c.y + 10, QStringLiteral("X:%1").arg(s.x));
    area |= drawTextAt(p, c.x + 10, c.y + 23, QStringLiteral("Y:%1").arg(s.y));
    area |= drawTextAt(p, c.x + 60, c.y + 10, QStringLiteral("W:%1").arg(w));
    area |= drawTextAt(p, c.x + 63, c.y + 23, QStringLiteral("H:%1").arg(h));
    return area;
}

}  // namespace

SelectionScreen::SelectionScreen(SelectionTarget* target, WindowSystem& windows, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), target_(target)
{
    setWindowTitle(QStringLiteral("Screen"));
    setFont(formFont());
    windows.keepOffTaskbar(*this);
    setModal(true);

    cleanView = new PictureView(this);
    cleanView->setGeometry(268, 88, 105, 105);
    cleanView->hide();
    view = new PictureView(this);
    view->setCursor(Qt::CrossCursor);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->resize(75, 25);
    closeButton->raise();

    redrawTimer.setInterval(50);
    connect(&redrawTimer, &QTimer::timeout, this, &SelectionScreen::redraw);
    connect(closeButton, &QPushButton::clicked, this, &SelectionScreen::closeClicked);
    connect(view, &PictureView::mouseDown, this, &SelectionScreen::pressAt);
    connect(view, &PictureView::mouseMove, this, &SelectionScreen::dragTo);
    connect(view, &PictureView::mouseUp, this, &SelectionScreen::releaseAt);
}

void SelectionScreen::setPicture(const QImage& picture)
{
    cleanView->Picture = picture.convertToFormat(QImage::Format_RGB32);
}

int SelectionScreen::showModal()
{
    // The picture's pixel (x, y) must be the screen's pixel (x, y): no frame,
    // exactly the primary screen's rectangle, above panels and docks.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);
    return exec();
}

void SelectionScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) beginShowing();
}

void SelectionScreen::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) endShowing();
}

void SelectionScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    view->setGeometry(rect());
    closeButton->move(width() - 4 - closeButton->width(), height() - 4 - closeButton->height());
}

void SelectionScreen::beginShowing()
{
    view->Picture = cleanView->Picture.copy();
    fresh_ = true;
    drawnArea_ = QRect();
    view->update();
    redrawTimer.start();
}

void SelectionScreen::endShowing()
{
    redrawTimer.stop();
    // The pictures are needed only while shown; the next showing brings a new one.
    view->Picture = QImage();
    cleanView->Picture = QImage();
}

void SelectionScreen::redraw()
{
    const Drawn now{drag.dragging, drag.start.x, drag.start.y, drag.pos.x, drag.pos.y};
    const bool visible = drag.dragging && outlineShown(drag.start, drag.pos);
    // Same state as the last tick: the fresh copy plus drawing would give the
    // very same picture, so there is nothing to do.
    if (!fresh_ && (now == drawn_ || (!visible && drawnArea_.isEmpty()))) {
        drawn_ = now;
        return;
    }
    fresh_ = false;
    drawn_ = now;
    QImage& canvas = view->Picture;
    QRect dirty = drawnArea_;
    if (!drawnArea_.isEmpty()) {  // wipe the previous drawing with the clean picture
        QPainter(&canvas).drawImage(drawnArea_.topLeft(), cleanView->Picture, drawnArea_);
        drawnArea_ = QRect();
    }
    if (visible) {
        drawnArea_ = drawSelection(canvas, drag.start, drag.pos);
        dirty |= drawnArea_;
    }
    if (!dirty.isEmpty()) view->updatePixels(dirty);
}

void SelectionScreen::showTarget()
{
    if (target_) target_->showAgain();
}

void SelectionScreen::closeClicked()
{
    showTarget();
    close();
}

void SelectionScreen::pressAt(int x, int y)
{
    drag.start = {x, y};
    drag.dragging = true;
}

void SelectionScreen::dragTo(int x, int y)
{
    if (drag.dragging) drag.pos = {x, y};
}

void SelectionScreen::releaseAt(int x, int y)
{
    drag.dragging = false;
    if (const auto sel = selectionOnRelease(drag.start, x, y); sel && target_)
        target_->takeSelection(sel->left, sel->top, sel->width, sel->height);
    showTarget();
    close();
}
