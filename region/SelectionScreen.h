#pragma once
// The selection screen: a frozen picture of the primary screen shown
// full-screen at its natural size, on which the user drags out the capture
// rectangle. The result goes into the rectangle options (X, Y, Width, Height).

#include <QDialog>
#include <QImage>
#include <QTimer>

#include "region/PictureView.h"
#include "region/Selection.h"
#include "region/SelectionTarget.h"

class QPushButton;
class WindowSystem;

class SelectionScreen : public QDialog {
    Q_OBJECT
public:
    // The target is shown again when the selection ends by a release or
    // "Close". `windows` keeps the screen off the taskbar.
    SelectionScreen(SelectionTarget* target, WindowSystem& windows, QWidget* parent = nullptr);

    PictureView* view;         // the picture on screen, with the selection drawn on it
    PictureView* cleanView;    // never visible: the clean frozen picture
    QPushButton* closeButton;  // "Close"
    QTimer redrawTimer;        // 50 ms redraw while shown
    SelectionDrag drag;

    // Give cleanView the frozen picture of the screen.
    void setPicture(const QImage& picture);
    // Cover the primary screen and run modally until the selection ends.
    int showModal();

public slots:
    void beginShowing();
    void endShowing();
    void redraw();
    void closeClicked();
    void pressAt(int x, int y);
    void dragTo(int x, int y);
    void releaseAt(int x, int y);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTarget();

    SelectionTarget* target_;
    // What the last tick drew, so a tick that would draw the same is skipped
    // and only the area drawn before is restored from the clean picture.
    struct Drawn {
        bool dragging = false;
        int sx = 0, sy = 0, cx = 0, cy = 0;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn_;
    QRect drawnArea_;
    bool fresh_ = true;
};
