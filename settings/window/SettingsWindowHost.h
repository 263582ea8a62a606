#pragma once
// What the settings window asks of the main form.
#include <QString>

class TFormSelect;

class SettingsWindowHost {
public:
    virtual ~SettingsWindowHost() = default;
    virtual void LoadSettings() = 0;                         // fills the holders from config.ini
    virtual void SetAutostart(bool enabled) = 0;             // may throw std::runtime_error
    virtual void RebindHotKey(int item, int listIndex) = 0;  // the three-step rebinding
    virtual void EndRectCapture() = 0;                       // hide FlashingWnd, clear RectCapture1, stop Timer1
    virtual void HideRing() = 0;                             // hide FlashingWnd until the next tracking tick
    virtual TFormSelect* SelectionScreen() = 0;              // FormSelect
    virtual void ShowError(const QString& message) = 0;      // the application-wide error box
};
