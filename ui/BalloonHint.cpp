/*
 * Shows a delayed tip for one control: the event filter starts a single-shot timer when the mouse
 * enters, a Leave stops it and hides the tip, and the timeout shows the text at the cursor. The
 * filter reacts only to the control last given to attach().
 */
#include "ui/BalloonHint.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

BalloonHint::BalloonHint(int delayMs, QObject* parent) : QObject(parent)
{
    Delay.setSingleShot(true);
    Delay.setInterval(delayMs);
    connect(&Delay, &QTimer::timeout, this, &BalloonHint::showBalloon);
}

void BalloonHint::attach(QWidget* control, const QString& hint)
{
    control_ = control;
    hint_ = hint;
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
}

QString BalloonHint::balloonText(const QString& hint)
{
    // Only the first bar splits: "a|b|c" gives the title "a" and the text "b|c".
    const qsizetype bar = hint.indexOf(u'|');
    if (bar < 0) return hint.toHtmlEscaped();
    return QStringLiteral("<b>%1</b><br>%2").arg(hint.left(bar).toHtmlEscaped(), hint.mid(bar + 1).toHtmlEscaped());
}

bool BalloonHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Enter:
                Delay.start();
                break;
            case QEvent::Leave:
                Delay.stop();
                QToolTip::hideText();
                break;
            case QEvent::ToolTip:
                return true;  // the balloon has its own delay
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BalloonHint::showBalloon()
{
    // The QPointer is null if the control was destroyed during the delay.
    if (control_ && control_->isVisible())  // a Leave stops the delay
        QToolTip::showText(QCursor::pos(), balloonText(hint_), control_);
}
