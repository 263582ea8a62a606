#pragma once
// The region picker's window on one monitor: shows its part of the frozen
// desktop, darkened outside the selection, with the selection's readout, the
// hovered window's outline and a magnifier by the pointer. It draws in screen
// pixels and passes input on to its RegionScreen in screen pixels.

#include <QWidget>

#include "region/MonitorArea.h"

class QScreen;
class RegionScreen;

class RegionView : public QWidget {
    Q_OBJECT
public:
    RegionView(RegionScreen& owner, const MonitorArea& monitor);

    // Full screen on `screen`, keyboard taken when the pointer is on it.
    void showOn(QScreen* screen);
    const MonitorArea& monitor() const { return monitor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    ScreenPoint pixelOf(const QMouseEvent* event) const;
    void drawMagnifier(QPainter& p, ScreenPoint at) const;
    void drawReadout(QPainter& p, const ScreenRect& s) const;

    RegionScreen& owner_;
    MonitorArea monitor_;
    bool painted_ = false;
    bool keysHere_ = false;  // the pointer was on this monitor when shown
};
