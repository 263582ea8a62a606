/*
 * Builds a fixed-size splash centred on the primary screen and ends it from a timer. The hidden
 * progress bar holds the tick count; the constructor sets up the timer but does not start it. At
 * the 50th tick the callback runs, then the window closes and the timer stops.
 */
#include "app/Splash.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/Artwork.h"

TForm2::TForm2(std::function<void()> showTrayIcon, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      showTrayIcon_(std::move(showTrayIcon))
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(380, 267);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 380, 267);
    Image1->setPixmap(SplashPicture());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 248, 365, 13);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    // On a 1920x1080 screen at the origin, (959, 539) minus (189, 133) puts the top left corner at
    // (770, 406). Without a primary screen the window is not moved.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    Timer1.setInterval(10);
    connect(&Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (ProgressBar1->value() == 0 && !Timer1.isActive()) Timer1.start();
}

void TForm2::Timer1Timer()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    if (ProgressBar1->value() == 50) {
        showTrayIcon_();
        close();
        // Later ticks would have no visible effect; stopping keeps the
        // resident program from waking up every 10 ms.
        Timer1.stop();
    }
}
