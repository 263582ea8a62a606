#pragma once
// Picking a region on the spot: the frozen desktop shown full screen on every
// monitor, darkened outside the selection, with a readout of the selection in
// screen pixels, a magnifier by the pointer and the outline of the window
// under it. Enter or a double click takes the selection, Escape or a right
// click cancels; either way every window closes and finished() tells once.

#include <QImage>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "region/RegionSelection.h"

class RegionView;
class QKeyEvent;
class WindowSystem;

class RegionScreen : public QObject {
    Q_OBJECT
public:
    // `picture`: the whole desktop in screen pixels, its top-left (0, 0);
    // `windows`: the windows' frames on it, bottom first.
    RegionScreen(QImage picture, std::vector<ScreenRect> windows, WindowSystem& windowSystem,
                 QObject* parent = nullptr);
    ~RegionScreen() override;

    // Shows a window on each of Qt's screens.
    void open();

    const QImage& picture() const { return picture_; }
    const QImage& darkened() const { return darkened_; }
    RegionSelection& selection() { return selection_; }
    const std::vector<RegionView*>& views() const { return views_; }

    // Input from any of the windows, in screen pixels.
    void pressAt(ScreenPoint at, bool rightButton);
    void moveTo(ScreenPoint at);
    void releaseAt(ScreenPoint at);
    void doubleClickAt(ScreenPoint at);
    void keyPressed(QKeyEvent* event);

    // Ends the picking: with the selection, or cancelled (none).
    void take();
    void cancel();

signals:
    // Once: the chosen rectangle in screen pixels, or none when cancelled.
    void finished(std::optional<ScreenRect> rect);

private:
    void end(std::optional<ScreenRect> rect);
    void repaint();

    QImage picture_, darkened_;
    RegionSelection selection_;
    WindowSystem& windowSystem_;
    std::vector<RegionView*> views_;
    bool ended_ = false;
};
