#include "region/RectTracker.h"

#include <QSocketNotifier>
#include <algorithm>

#include "platform/DisplaySystem.h"
#include "region/RingWindow.h"
#include "settings/Options.h"

RectTracker::RectTracker(const Options& options, RingWindow& frame, DisplaySystem& display, QObject* parent)
    : QObject(parent), options_(options), frame_(frame), display_(display)
{
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    connect(&ticker, &QTimer::timeout, this, &RectTracker::tick);
    nextTick_.setSingleShot(true);
    nextTick_.setTimerType(Qt::PreciseTimer);
    connect(&nextTick_, &QTimer::timeout, this, &RectTracker::tick);
    connect(&frame_, &RingWindow::covered, this, &RectTracker::scheduleTick, Qt::QueuedConnection);
}

void RectTracker::setTracking(bool on)
{
    if (on) {
        reported_.reset();
        display_.pointer().forget();
        const int fd = display_.pointer().motionDescriptor();
        if (fd < 0) {
            ticker.start();
            return;
        }
        if (!motionWatch_) {
            motionWatch_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(motionWatch_, &QSocketNotifier::activated, this, &RectTracker::motion);
        }
        motionWatch_->setEnabled(true);
        onMotion_ = true;
        display_.pointer().takeMotion();  // what came before counts as this first tick
        sinceTick_.invalidate();
        scheduleTick();
    } else {
        ticker.stop();
        nextTick_.stop();
        onMotion_ = false;
        if (motionWatch_) motionWatch_->setEnabled(false);
        frame_.hide();
    }
}

void RectTracker::optionsEdited()
{
    scheduleTick();
}

void RectTracker::motion()
{
    PointerSource& pointer = display_.pointer();
    if (pointer.takeMotion()) {
        scheduleTick();
    } else if (pointer.motionDescriptor() < 0) {
        // The connection is gone: its socket would wake us for ever. The
        // tick takes over, as where motion was never reported.
        motionWatch_->setEnabled(false);
        onMotion_ = false;
        nextTick_.stop();
        ticker.start();
    }
}

void RectTracker::scheduleTick()
{
    if (!onMotion_ || nextTick_.isActive()) return;
    const qint64 since = sinceTick_.isValid() ? sinceTick_.elapsed() : ticker.interval();
    nextTick_.start(int(std::max<qint64>(0, ticker.interval() - since)));
}

TrackingOutcome RectTracker::rectNow()
{
    TrackingInput in;
    in.width = options_.rectWidth;
    in.height = options_.rectHeight;
    // Without the pointer's position (Wayland) the fixed rectangle is used.
    in.followMouse = options_.followMouse && display_.abilities().globalPointer;
    if (!in.followMouse) {
        in.x = options_.rectX;
        in.y = options_.rectY;
    }
    // The screen's pixels, not Qt's scaled units: the capture uses the same.
    const ScreenRect screen = display_.screen().primaryScreen();
    in.screenWidth = screen.width;
    in.screenHeight = screen.height;
    if (in.followMouse) {
        // A pointer that cannot be read counts as the screen's corner.
        const QPoint p =
            display_.pointer().read().value_or(QPoint(screen.left, screen.top)) - QPoint(screen.left, screen.top);
        in.pointerX = p.x();
        in.pointerY = p.y();
    }
    return trackRect(in);
}

void RectTracker::tick()
{
    ++ticks_;
    sinceTick_.start();
    const TrackingOutcome out = rectNow();
    // Motion that arrived while the tick read the pointer was taken off the
    // socket with the reply and would wake nobody: it gets a tick of its own.
    if (onMotion_ && display_.pointer().takeMotion()) scheduleTick();
    if (!out.ok) {
        // Keep the last good rectangle and ring; tell the user once per bad text.
        BadText bad{out.failedField, out.failedText};
        markShown_ = true;
        if (reported_ != bad) {
            reported_ = bad;
            emit badRectText(QString::fromLatin1(rectFieldName(bad.field)), QString::fromStdString(bad.text));
        }
        return;
    }
    reported_.reset();
    if (markShown_) {
        markShown_ = false;
        emit rectTextsValid();
    }
    rect_ = out.rect;

    if (options_.drawBorder && display_.abilities().overlayWindows) {
        frame_.placeFrame(out.rect.left, out.rect.top, out.rect.width, out.rect.height);
        frame_.paintFrame();
        frame_.showOnTop();
    } else {
        frame_.hide();
    }
}
