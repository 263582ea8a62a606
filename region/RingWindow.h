#pragma once
// The red one-pixel ring around the capture rectangle: a borderless window
// kept above the others, shaped as a ring so everything inside stays visible,
// and transparent for input so it never takes a click or the focus.

#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdint>

class DisplaySystem;

class RingWindow : public QWidget {
    Q_OBJECT
public:
    // Placed, shaped and watched through `display`, in its pixels.
    explicit RingWindow(DisplaySystem& display, QWidget* owner = nullptr);
    ~RingWindow() override;

    // Surround the rectangle (screen pixels of the primary screen): the ring's
    // lines lie on columns left-2 and left+width, rows top-2 and top+height.
    // Moves, sizes and re-shapes the window only where that changes anything.
    void placeFrame(int32_t left, int32_t top, int32_t width, int32_t height);
    // Paint the ring red; repaints only when the window's size or shape changed
    // since the last paint (the X server keeps the pixels of a moved window).
    void paintFrame();
    // Show the ring (when it has an area) and keep it above other windows:
    // raised when shown and again whenever the X server reports another
    // window over it, not on every tick.
    void showOnTop();

    // The area PaintFrame fills, in window coordinates: (0, 0, width, height).
    QRect FrameRect;

    // How many times the window's shape was set and the window raised; for
    // tests and benchmarks.
    int shapeChanges() const { return shapeChanges_; }
    int raises() const { return raises_; }

signals:
    // Another window covered part of the shown ring (where the display
    // system tells; elsewhere the tick finds out at ShowOnTop).
    void covered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DisplaySystem& display_;
    QRect placed_;  // window geometry last applied, desktop pixels
    QRegion ring_;  // shape last applied, window coordinates
    bool needsPaint_ = true;
    int shapeChanges_ = 0;
    int raises_ = 0;
};
