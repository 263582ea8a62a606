#pragma once
// The selection screen: a frozen picture of the primary screen shown
// full-screen at its natural size, on which the user drags out the capture
// rectangle. The result goes into the rectangle options (X, Y, Width, Height).

#include <QDialog>
#include <QImage>
#include <QTimer>

class QPushButton;
class WindowSystem;

// The window a selection returns to (the settings window): it takes the
// selected rectangle into its X, Y, Width and Height fields and is shown again.
class SelectionTarget {
public:
    virtual ~SelectionTarget() = default;
    virtual void TakeSelection(int x, int y, int width, int height) = 0;
    virtual void ShowAgain() = 0;
};

// A picture control: shows its picture at natural size from the top-left
// corner, one picture pixel on one screen pixel at any Qt scale factor, and
// reports mouse presses, moves and releases in picture pixels.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    QImage Picture;

    // Repaint the area given in picture pixels.
    void updatePixels(const QRect& pixels);

signals:
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint toPixels(QPointF logical) const;
};

class TFormSelect : public QDialog {
    Q_OBJECT
public:
    // The target is shown again when the selection ends by a release or
    // "Close". `windows` keeps the screen off the taskbar.
    TFormSelect(SelectionTarget* target, WindowSystem& windows, QWidget* parent = nullptr);

    TImage* Image1;        // the picture on screen, with the selection drawn on it
    TImage* Image2;        // never visible: the clean frozen picture
    QPushButton* Button1;  // "Close"
    QTimer Timer1;         // 50 ms redraw while shown

    // Give Image2 the frozen picture of the screen.
    void SetPicture(const QImage& picture);
    // Cover the primary screen and run modally until the selection ends.
    int ShowModal();

public slots:
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Button1Click();
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);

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
