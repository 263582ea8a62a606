#pragma once
// What the settings window asks of the program that shows it.
#include <QString>

class SelectionScreen;

class SettingsWindowHost {
public:
    virtual ~SettingsWindowHost() = default;
    virtual void loadSettings() = 0;                         // reads config.ini into the options and shows them
    virtual void setAutostart(bool enabled) = 0;             // may throw std::runtime_error
    virtual void rebindHotKey(int item, int listIndex) = 0;  // the three-step rebinding
    virtual void endRectCapture() = 0;                       // hide the ring, untick Rect Capture, stop the tick
    virtual void hideRing() = 0;                             // hide the ring until the next tracking tick
    virtual SelectionScreen* selectionScreen() = 0;          // null until it exists
    virtual void showError(const QString& message) = 0;      // the application-wide error box
};
