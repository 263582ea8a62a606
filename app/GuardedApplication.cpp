/*
 * Routes each event Qt delivers through runHandler, so an exception ends that one event and not
 * the event loop.
 */
#include "app/GuardedApplication.h"

#include "app/ErrorBox.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(applicationTitle());
    setQuitOnLastWindowClosed(false);  // a tray program lives without windows
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false when the handler throws.
    bool handled = false;
    runHandler([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
