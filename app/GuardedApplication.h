#pragma once
#include <QApplication>

// The application object. Any exception that leaves an event handler is
// shown in the error box, and the program carries on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
