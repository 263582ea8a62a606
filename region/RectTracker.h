#pragma once
// Rect Capture tracking: while on, a 10 ms tick reads the rectangle options,
// follows the pointer, keeps the rectangle on the primary screen, keeps the
// result for the captures (rect()) and keeps the red ring around it.
// Where the display system reports pointer motion, the tick runs only when
// something it reads may have changed (the pointer moved, the screens or an
// option changed, the ring was covered), at most once per 10 ms as the timer
// would: a still pointer costs no wake-ups.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "region/Tracking.h"

class DisplaySystem;
struct Options;
class QSocketNotifier;
class RingWindow;

class RectTracker : public QObject {
    Q_OBJECT
public:
    // The screen and the pointer come from `display`, in its pixels.
    RectTracker(const Options& options, RingWindow& frame, DisplaySystem& display, QObject* parent = nullptr);

    QTimer ticker;  // 10 ms, stopped until tracking is switched on (and where motion drives it)

    // Start or stop the tick; stopping also hides the ring. Starting again
    // reports a bad rectangle text anew.
    void setTracking(bool on);
    bool tracking() const { return ticker.isActive() || onMotion_; }
    // Ticks run so far; for tests and benchmarks.
    int ticks() const { return ticks_; }

    // What a tick would compute now, from the options, pointer and screen,
    // without keeping it or touching the ring.
    TrackingOutcome rectNow();
    // The rectangle of the last good tick (empty before the first).
    const ScreenRect& rect() const { return rect_; }

public slots:
    void tick();
    // An option the tick reads was edited: tick soon where no timer runs.
    void optionsEdited();

signals:
    // A rectangle field holds a text that is not an integer. Sent once per bad
    // text, not per tick; meanwhile the last good rectangle and ring stay.
    void badRectText(const QString& fieldName, const QString& text);
    // Every field read by the tick is an integer again after a bad text.
    void rectTextsValid();

private:
    const Options& options_;  // read at every tick: edits count at once
    RingWindow& frame_;
    DisplaySystem& display_;
    struct BadText {
        RectField field;
        std::string text;
        bool operator==(const BadText&) const = default;
    };
    std::optional<BadText> reported_;  // the bad text the user was last told about
    bool markShown_ = false;           // a bad text was reported and not yet cleared
    ScreenRect rect_;

    void scheduleTick();     // the next tick, no sooner than 10 ms after the last
    void motion();           // the pointer's descriptor turned readable
    bool onMotion_ = false;  // tracking, driven by motion instead of the timer
    QSocketNotifier* motionWatch_ = nullptr;
    QTimer nextTick_;  // single shot
    QElapsedTimer sinceTick_;
    int ticks_ = 0;
};
