/*
 * Turns input from the views on all monitors into changes of one shared selection, then asks every
 * view to redraw, since a drag may cross monitors. open() creates the views, each with the same
 * scale from Qt's units to picture pixels. Taking and cancelling both go through end(), which
 * hides the views and reports the result. The views keep a reference to this object and are
 * deleted with it.
 */
#include "region/RegionScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "platform/DisplaySystem.h"
#include "region/MonitorArea.h"
#include "region/RegionView.h"

namespace {

// Darkened once here so that every repaint only copies pictures.
QImage darken(const QImage& picture)
{
    QImage dark = picture.copy();
    QPainter p(&dark);
    // Black at alpha 120 leaves 135/255 of each channel, so a value of 200 becomes about 106.
    p.fillRect(dark.rect(), QColor(0, 0, 0, 120));
    return dark;
}

}  // namespace

// darkened_ and selection_ are built from picture_, so picture_ must stay declared before them:
// members are initialised in declaration order.
RegionScreen::RegionScreen(QImage picture, std::vector<ScreenRect> windows, WindowSystem& windowSystem, QObject* parent)
    : QObject(parent),
      picture_(picture.convertToFormat(QImage::Format_RGB32)),
      darkened_(darken(picture_)),
      selection_({0, 0, picture_.width(), picture_.height()}, std::move(windows)),
      windowSystem_(windowSystem)
{
}

RegionScreen::~RegionScreen()
{
    for (RegionView* v : views_) delete v;
}

void RegionScreen::open()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Qt's units over the layout against the picture's pixels: the same
    // factor for every monitor (see MonitorArea::scaleFor).
    QRect layout;
    for (QScreen* s : screens) layout |= s->geometry();
    // Two monitors of 1920 units side by side make a layout 3840 wide; with a picture 7680 pixels
    // wide the scale is 2.
    const double scale = MonitorArea::scaleFor(picture_.width(), layout.width());
    for (QScreen* s : screens) {
        const QRect g = s->geometry();
        auto* view = new RegionView(*this, MonitorArea({g.x(), g.y(), g.width(), g.height()}, scale));
        windowSystem_.keepOffTaskbar(*view);
        views_.push_back(view);
        view->showOn(s);
    }
}

void RegionScreen::pressAt(ScreenPoint at, bool rightButton)
{
    // Cancels even in the middle of a drag, before the selection sees the press.
    if (rightButton) return cancel();
    selection_.press(at);
    repaint();
}

void RegionScreen::moveTo(ScreenPoint at)
{
    selection_.move(at);
    repaint();
}

void RegionScreen::releaseAt(ScreenPoint at)
{
    selection_.release(at);
    repaint();
}

void RegionScreen::doubleClickAt(ScreenPoint at)
{
    // The first click of the two has already picked the window (or ended a
    // drag); the second takes it.
    selection_.move(at);
    take();
}

void RegionScreen::keyPressed(QKeyEvent* event)
{
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            return cancel();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return take();
        case Qt::Key_Left:
            selection_.arrow(RegionSelection::Arrow::Left, resize);
            break;
        case Qt::Key_Right:
            selection_.arrow(RegionSelection::Arrow::Right, resize);
            break;
        case Qt::Key_Up:
            selection_.arrow(RegionSelection::Arrow::Up, resize);
            break;
        case Qt::Key_Down:
            selection_.arrow(RegionSelection::Arrow::Down, resize);
            break;
        default:
            // Other keys change nothing, so no repaint is needed.
            return;
    }
    repaint();
}

void RegionScreen::take()
{
    // Nothing chosen yet: there is nothing to take, the screen stays.
    if (selection_.selection()) end(selection_.selection());
}

void RegionScreen::cancel()
{
    end(std::nullopt);
}

void RegionScreen::end(std::optional<ScreenRect> rect)
{
    // Input may still arrive after the end, such as a second Enter; this keeps finished() to a
    // single emission.
    if (ended_) return;
    ended_ = true;
    // Views are hidden here and deleted only in the destructor. Hiding and flushing come before
    // the signal, so listeners run after both.
    for (RegionView* v : views_) v->hide();
    windowSystem_.flush();
    emit finished(rect);
}

void RegionScreen::repaint()
{
    for (RegionView* v : views_) v->update();
}
