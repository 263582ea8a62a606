#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>

// The splash: a borderless picture that counts 50 ticks of 10 ms and then
// makes the tray icon visible and closes (hides; it is never deleted, so a
// start-up message box that outlasts it cannot leave a dangling window).
// The count starts when the splash is first shown, so a box shown while
// the windows are being created does not use up the splash's time.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(std::function<void()> showTrayIcon, QWidget* parent = nullptr);

    QLabel* picture;
    QProgressBar* tickCounter;  // never visible: the tick counter
    QTimer ticker;

public slots:
    void tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> showTrayIcon_;
};
