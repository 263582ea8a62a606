/*
 * Passes each event Qt dispatches through RunHandler, with QApplication::notify doing the
 * delivery.
 */
#include "app/TApplication.h"

#include "app/ErrorBox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationTitle());
    setQuitOnLastWindowClosed(false);  // a tray program lives without windows
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false if delivery throws before giving a result.
    bool handled = false;
    RunHandler([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
