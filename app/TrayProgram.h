#pragma once
#include <QHash>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/TrayMenu.h"
#include "capture/CaptureAction.h"
#include "hotkeys/HotKeyNotices.h"
#include "settings/Options.h"
#include "ui/SettingsWindowHost.h"
#include "upload/HostClients.h"

class DisplaySystem;
class HotKeyBackend;
class HotKeySet;
class UploadQueue;
class RingWindow;
class RectTracker;
class SettingsWindow;
class LinkWindow;
class SelectionScreen;

inline constexpr const char* kHomePage = TARNWICK_HOME_PAGE;  // set by the build

// The tray program: a hidden window that owns the options, the tray icon and
// menu, the hotkeys, the upload queue, the tracking timer and the ring window;
// serves the two capture requests and delivers their links.
class TrayProgram : public QWidget, public SettingsWindowHost {
    Q_OBJECT
public:
    // Captures, the ring and the key grabs go through `display`.
    TrayProgram(std::string iniPath, DisplaySystem& display, QWidget* parent = nullptr);
    ~TrayProgram() override;

    // The live options: loaded at start, edited by the settings window and the
    // tray menu, saved at Exit.
    Options options;
    TrayMenu trayMenu;
    QSystemTrayIcon* trayIcon;
    std::unique_ptr<HotKeyBackend> keyGrabs;  // the display system's, under hotKeys
    std::unique_ptr<HotKeySet> hotKeys;
    UploadQueue* uploads;
    RingWindow* ring;
    RectTracker* tracker;  // owns the 10 ms tracking tick

    // Windows created after this one, known to the tray program.
    SettingsWindow* settingsWindow = nullptr;
    LinkWindow* linkWindow = nullptr;
    SelectionScreen* selection = nullptr;

    // SettingsWindowHost
    void loadSettings() override;
    void setAutostart(bool enabled) override;
    void rebindHotKey(int item, int listIndex) override;
    void endRectCapture() override;
    void hideRing() override;
    SelectionScreen* selectionScreen() override { return selection; }
    void showError(const QString& message) override;

    void saveSettings();
    void showTrayIcon();
    // Tries the grabs of the hotkeys that hold no key again (another program
    // may have let go since), then tells what still fails.
    void retryHotKeys();

    // A capture asked for by a command, as the matching hotkey or mode takes
    // it: Screen with Rect Capture mode left aside, Window ending the mode,
    // Rect the rectangle a tick would compute now with the mode left as it
    // is. The format and quality given apply to this capture alone. Uploads
    // and delivers like the hotkeys. Returns the written file's path;
    // failures raise and show no box (the caller reports them).
    // `monitor`, for a screen capture, replaces config.ini's choice.
    QString commandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality,
                           const std::optional<std::string>& monitor = std::nullopt);
    // Exit for a command: saves the options (a failure raises and the program
    // stays), then ends from the event loop so that the caller gets its answer.
    void commandQuit();
    const std::string& iniPath() const { return iniPath_; }

public slots:
    void chooseQuality(int index);  // a click on the item of 10% ... 100%
    void chooseBitmap();
    void chooseJpeg();
    void toggleUpload();
    void toggleRectCapture();
    void showSettings();
    void openHomePage();
    void exitProgram();
    void screenHotKeyPressed();
    void windowHotKeyPressed();

signals:
    // A link (or an empty text after a failed upload) has been delivered.
    void linkDelivered(const QString& link);
    // A hotkey that holds no key has been told about (balloon and stderr).
    void hotKeyNotice(const QString& text);

private:
    // The tracker's rectangle while Rect Capture is marked.
    std::optional<ScreenRect> trackedRect() const;
    void captureAndDeliver(bool windowOnly);
    // `trigger` is what the history calls the request: "hotkey" or "command".
    QString takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger);
    void shutdown();
    void uploadFinished(const QString& filePath, const QString& link, const QString& error);
    // The history's side of a capture and of its upload; a failure is told
    // as a notice (balloon and stderr) and never stops the capture.
    qint64 noteCapture(const QString& path, const CaptureShot& shot, const std::string& uploadHost,
                       const char* trigger);
    void noteUpload(const QString& filePath, const UploadResult& result, qint64 milliseconds);
    void tellHistoryProblem(const std::exception& e);
    void deliverReady();
    void deliverLink(const QString& link);
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void tellDeadHotKeys();
    // The tray icon's balloon, once the icon has its place (or after
    // `triesLeft` tenths of a second).
    void showBalloon(const QString& text, int triesLeft);

    // Finished uploads whose link has not been delivered yet, in capture
    // order (an error box's nested event loop may let more arrive).
    struct Delivery {
        QString link;
        QString error;
    };
    std::deque<Delivery> deliveries_;
    // The history row of each capture whose upload is under way, by file.
    QHash<QString, qint64> historyRows_;
    bool delivering_ = false;

    DisplaySystem& display_;
    std::string iniPath_;
    bool loading_ = false;
    bool loadErrorShown_ = false;
    HotKeyNotices hotKeyNotices_;
    bool trayShown_ = false;  // a balloon needs the icon
};
