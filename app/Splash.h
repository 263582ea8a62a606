#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>

// The splash: a borderless picture that counts 50 ticks of 10 ms and then
// makes the tray icon visible and closes.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(std::function<void()> showTrayIcon, QWidget* parent = nullptr);

    QLabel* Image1;
    QProgressBar* ProgressBar1;  // never visible: the tick counter
    QTimer Timer1;

public slots:
    void Timer1Timer();

private:
    std::function<void()> showTrayIcon_;
};
