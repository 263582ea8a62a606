#pragma once
#include <QImage>
#include <QWidget>

// A picture control: shows its picture at natural size from the top-left
// corner, one picture pixel on one screen pixel at any Qt scale factor, and
// reports mouse presses, moves and releases in picture pixels.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    QImage Picture;

    // Repaint the area given in picture pixels.
    void updatePixels(const QRect& pixels);

signals:
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint toPixels(QPointF logical) const;
};
