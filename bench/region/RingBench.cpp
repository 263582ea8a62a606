// Rect Capture tracking as the program runs it, for CPU measurements: the
// tracker and its ring on the X server in DISPLAY, Follow Mouse on, 300x300.
//   ring_bench SECONDS [--tick | --naive]
// --tick polls the pointer on the 10 ms tick even where the server reports
// motion, as before motion drove the tracking; --naive also re-shapes,
// repaints and raises the ring on every tick as the original design did.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "hotkeys/HotKeyBackend.h"
#include "platform/DisplaySystem.h"
#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "settings/Options.h"

namespace {

// What every tick did in the original: set the ring shape anew, repaint, raise.
void naiveTick(RingWindow& frame)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const int w = frame.width(), h = frame.height();
    const xcb_rectangle_t ring[] = {{0, 0, uint16_t(w), 1},
                                    {0, int16_t(h - 1), uint16_t(w), 1},
                                    {0, 0, 1, uint16_t(h)},
                                    {int16_t(w - 1), 0, 1, uint16_t(h)}};
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(frame.winId()), 0, 0, 4, ring);
    frame.repaint();
    frame.raise();
    xcb_flush(c);
}

// The display system with a pointer that reports no motion, so the tracker
// falls back to its timer.
class PollingDisplay : public DisplaySystem {
public:
    explicit PollingDisplay(DisplaySystem& inner) : inner_(inner), pointer_(inner.pointer()) {}
    DisplayAbilities abilities() const override { return inner_.abilities(); }
    ScreenSource& screen() override { return inner_.screen(); }
    PointerSource& pointer() override { return pointer_; }
    WindowSystem& windows() override { return inner_.windows(); }
    std::unique_ptr<HotKeyBackend> openHotKeys() override { return inner_.openHotKeys(); }

private:
    struct Polled : PointerSource {
        explicit Polled(PointerSource& p) : inner(p) {}
        std::optional<QPoint> read() override { return inner.read(); }
        void forget() override { inner.forget(); }
        PointerSource& inner;
    };
    DisplaySystem& inner_;
    Polled pointer_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const bool naive = argc > 2 && std::strcmp(argv[2], "--naive") == 0;
    const bool tick = naive || (argc > 2 && std::strcmp(argv[2], "--tick") == 0);

    const Options settings;  // follows the mouse with the default rectangle
    const auto opened = openDisplaySystem();
    PollingDisplay polling(*opened);
    DisplaySystem& display = tick ? polling : *opened;
    RingWindow frame(display);
    RectTracker tracker(settings, frame, display);
    if (naive)
        QObject::connect(&tracker.ticker, &QTimer::timeout, &frame, [&] {
            if (frame.isVisible()) naiveTick(frame);
        });
    tracker.setTracking(true);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    std::printf("ticks: %d, shape changes: %d, raises: %d\n", tracker.ticks(), frame.shapeChanges(), frame.raises());
    return 0;
}
