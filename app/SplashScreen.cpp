/*
 * Starts counting when the window is first shown and, roughly half a second later, calls the
 * callback and closes. showEvent and tick share the count in tickCounter: 0 means not yet begun,
 * 50 ends the run.
 */
#include "app/SplashScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/Artwork.h"

SplashScreen::SplashScreen(std::function<void()> showTrayIcon, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      showTrayIcon_(std::move(showTrayIcon))
{
    setObjectName(QStringLiteral("splashScreen"));
    setFixedSize(380, 267);
    picture = new QLabel(this);
    picture->setGeometry(0, 0, 380, 267);
    picture->setPixmap(splashPicture());
    tickCounter = new QProgressBar(this);
    tickCounter->setGeometry(8, 248, 365, 13);
    tickCounter->setRange(0, 100);
    // showEvent starts the ticker only at a count of 0, so the start value is set outright.
    tickCounter->setValue(0);
    tickCounter->setVisible(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, &SplashScreen::tick);
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window again after the count has begun does not restart it. The isActive test
    // covers a second show before the first tick, when start() would begin the interval anew.
    if (tickCounter->value() == 0 && !ticker.isActive()) ticker.start();
}

void SplashScreen::tick()
{
    tickCounter->setValue(tickCounter->value() + 1);
    // If the callback runs a nested event loop, a tick arriving there counts 51 and does not call
    // it again.
    if (tickCounter->value() == 50) {
        showTrayIcon_();
        close();
        // Later ticks would have no visible effect; stopping keeps the
        // resident program from waking up every 10 ms.
        ticker.stop();
    }
}
