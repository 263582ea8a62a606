#pragma once
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/SettingsHolders.h"
#include "app/TrayMenu.h"
#include "capture/CaptureAction.h"
#include "hotkeys/HotKeyNotices.h"
#include "settings/window/SettingsWindowHost.h"

class DisplaySystem;
class HotKeyBackend;
class TAMHotKeys;
class UploadQueue;
class TFlashingWnd;
class RectTracker;
class TForm3;
class TForm4;
class TFormSelect;

inline constexpr const char* kHomePage = TARNWICK_HOME_PAGE;  // set by the build

// The hidden main form. Owns the tray icon and menu, the hotkeys, the upload
// queue, the tracking timer and the ring window; serves the two capture
// requests and delivers their links.
class TForm1 : public QWidget, public SettingsWindowHost {
    Q_OBJECT
public:
    // Captures, the ring and the key grabs go through `display`.
    TForm1(std::string iniPath, DisplaySystem& display, QWidget* parent = nullptr);
    ~TForm1() override;

    TrayMenu Menu;
    QSystemTrayIcon* CoolTrayIcon1;
    std::unique_ptr<HotKeyBackend> KeyGrabs;  // the display system's, under AMHotKeys1
    std::unique_ptr<TAMHotKeys> AMHotKeys1;
    UploadQueue* IdHTTP1;
    TFlashingWnd* FlashingWnd;
    RectTracker* Tracker;  // owns Timer1, the 10 ms tracking tick
    SettingsHolders Options;

    // Windows created after this one, known to the main form.
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TFormSelect* FormSelect = nullptr;

    // SettingsWindowHost
    void LoadSettings() override;
    void SetAutostart(bool enabled) override;
    void RebindHotKey(int item, int listIndex) override;
    void EndRectCapture() override;
    void HideRing() override;
    TFormSelect* SelectionScreen() override { return FormSelect; }
    void ShowError(const QString& message) override;

    void SaveSettings();
    void ShowTrayIcon();
    // Tries the grabs of the hotkeys that hold no key again (another program
    // may have let go since), then tells what still fails.
    void RetryHotKeys();

    // A capture asked for by a command, as the matching hotkey or mode takes
    // it: Screen with Rect Capture mode left aside, Window ending the mode,
    // Rect the rectangle a tick would compute now with the mode left as it
    // is. The format and quality given apply to this capture alone. Uploads
    // and delivers like the hotkeys. Returns the written file's path;
    // failures raise and show no box (the caller reports them).
    QString CommandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality);
    // Exit for a command: saves the options (a failure raises and the program
    // stays), then ends from the event loop so that the caller gets its answer.
    void CommandQuit();
    const std::string& IniPath() const { return iniPath_; }

public slots:
    void QualityClick(int index);  // N101Click ... N1001Click
    void bmp1Click();
    void Jpeg2Click();
    void UploadScreenShoot1Click();
    void RectCapture1Click();
    void Uploadscreenshotsettings1Click();
    void TitleItemClick();
    void Exit1Click();
    void AMHotKeys1HotKeys0HotKey();
    void AMHotKeys1HotKeys1HotKey();

signals:
    // A link (or an empty text after a failed upload) has been delivered.
    void linkDelivered(const QString& link);
    // A hotkey that holds no key has been told about (balloon and stderr).
    void hotKeyNotice(const QString& text);

private:
    void CaptureAndDeliver(bool windowOnly);
    QString TakeAndDeliver(const CaptureShot& shot, bool upload);
    void Shutdown();
    void UploadFinished(const QString& filePath, const QString& link, const QString& error);
    void DeliverReady();
    void DeliverLink(const QString& link);
    void TrayActivated(QSystemTrayIcon::ActivationReason reason);
    void TellDeadHotKeys();
    // The tray icon's balloon, once the icon has its place (or after
    // `triesLeft` tenths of a second).
    void ShowBalloon(const QString& text, int triesLeft);

    // Finished uploads whose link has not been delivered yet, in capture
    // order (an error box's nested event loop may let more arrive).
    struct Delivery {
        QString link;
        QString error;
    };
    std::deque<Delivery> deliveries_;
    bool delivering_ = false;

    DisplaySystem& display_;
    std::string iniPath_;
    bool loading_ = false;
    bool loadErrorShown_ = false;
    HotKeyNotices hotKeyNotices_;
    bool trayShown_ = false;  // a balloon needs the icon
};
