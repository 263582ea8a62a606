#include "region/SelectionScreen.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/DisplaySystem.h"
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
QRect drawSelection(QImage& canvas, TSelPoint s, TSelPoint c)
{
    QPainter p(&canvas);
    p.setFont(FormFont());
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

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The picture and the mouse are in screen pixels, one picture pixel on one
// screen pixel, whatever Qt's scale factor; Qt's units are used only to talk
// to Qt.
QPoint TImage::toPixels(QPointF logical) const
{
    const qreal ratio = devicePixelRatioF();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}

void TImage::updatePixels(const QRect& pixels)
{
    const qreal ratio = devicePixelRatioF();
    update(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio)
               .toAlignedRect());
}

void TImage::paintEvent(QPaintEvent* event)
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

void TImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit MouseDown(at.x(), at.y());
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit MouseMove(at.x(), at.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = toPixels(event->position());
    emit MouseUp(at.x(), at.y());
}

TFormSelect::TFormSelect(SelectionTarget* target, WindowSystem& windows, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), target_(target)
{
    setWindowTitle(QStringLiteral("Screen"));
    setFont(FormFont());
    windows.keepOffTaskbar(*this);
    setModal(true);

    Image2 = new TImage(this);
    Image2->setGeometry(268, 88, 105, 105);
    Image2->hide();
    Image1 = new TImage(this);
    Image1->setCursor(Qt::CrossCursor);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->resize(75, 25);
    Button1->raise();

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TFormSelect::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TFormSelect::Button1Click);
    connect(Image1, &TImage::MouseDown, this, &TFormSelect::Image1MouseDown);
    connect(Image1, &TImage::MouseMove, this, &TFormSelect::Image1MouseMove);
    connect(Image1, &TImage::MouseUp, this, &TFormSelect::Image1MouseUp);
}

void TFormSelect::SetPicture(const QImage& picture)
{
    Image2->Picture = picture.convertToFormat(QImage::Format_RGB32);
}

int TFormSelect::ShowModal()
{
    // The picture's pixel (x, y) must be the screen's pixel (x, y): no frame,
    // exactly the primary screen's rectangle, above panels and docks.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);
    return exec();
}

void TFormSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFormSelect::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormClose();
}

void TFormSelect::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
    Button1->move(width() - 4 - Button1->width(), height() - 4 - Button1->height());
}

void TFormSelect::FormShow()
{
    Image1->Picture = Image2->Picture.copy();
    fresh_ = true;
    drawnArea_ = QRect();
    Image1->update();
    Timer1.start();
}

void TFormSelect::FormClose()
{
    Timer1.stop();
    // The pictures are needed only while shown; the next showing brings a new one.
    Image1->Picture = QImage();
    Image2->Picture = QImage();
}

void TFormSelect::Timer1Timer()
{
    const Drawn now{Dragging, DragStart.x, DragStart.y, DragPos.x, DragPos.y};
    const bool visible = Dragging && OutlineShown(DragStart, DragPos);
    // Same state as the last tick: the fresh copy plus drawing would give the
    // very same picture, so there is nothing to do.
    if (!fresh_ && (now == drawn_ || (!visible && drawnArea_.isEmpty()))) {
        drawn_ = now;
        return;
    }
    fresh_ = false;
    drawn_ = now;
    QImage& canvas = Image1->Picture;
    QRect dirty = drawnArea_;
    if (!drawnArea_.isEmpty()) {  // wipe the previous drawing with the clean picture
        QPainter(&canvas).drawImage(drawnArea_.topLeft(), Image2->Picture, drawnArea_);
        drawnArea_ = QRect();
    }
    if (visible) {
        drawnArea_ = drawSelection(canvas, DragStart, DragPos);
        dirty |= drawnArea_;
    }
    if (!dirty.isEmpty()) Image1->updatePixels(dirty);
}

void TFormSelect::showTarget()
{
    if (target_) target_->ShowAgain();
}

void TFormSelect::Button1Click()
{
    showTarget();
    close();
}

void TFormSelect::Image1MouseDown(int x, int y)
{
    DragStart = {x, y};
    Dragging = true;
}

void TFormSelect::Image1MouseMove(int x, int y)
{
    if (Dragging) DragPos = {x, y};
}

void TFormSelect::Image1MouseUp(int x, int y)
{
    Dragging = false;
    if (const auto sel = SelectionOnRelease(DragStart, x, y); sel && target_)
        target_->TakeSelection(sel->x, sel->y, sel->width, sel->height);
    showTarget();
    close();
}
