#pragma once
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/TrayMenu.h"
#include "capture/CaptureAction.h"
#include "hotkeys/HotKeyNotices.h"
#include "settings/Options.h"
#include "ui/HistoryWindowHost.h"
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
class CaptureHistory;
class HistoryWindow;
class DesktopNotifier;
struct Image;
class RegionScreen;
class ScreenSource;

inline constexpr const char* kHomePage = TARNWICK_HOME_PAGE;  // set by the build

// The tray program: a hidden window that owns the options, the tray icon and
// menu, the hotkeys, the upload queue, the tracking timer and the ring window;
// serves the two capture requests and delivers their links.
class TrayProgram : public QWidget, public SettingsWindowHost, public HistoryWindowHost {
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
    RectTracker* tracker;     // owns the 10 ms tracking tick
    CaptureHistory* history;  // records captures and uploads off the GUI thread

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

    // HistoryWindowHost
    bool copyText(const QString& text) override;
    void uploadAgain(const HistoryRow& capture) override;
    bool uploadUnderWay(std::int64_t id) const override;
    // The history window, made when first shown; null until then.
    HistoryWindow* historyWindow() const { return historyWindow_.get(); }

    void saveSettings();
    void showTrayIcon();
    // Tries the grabs of the hotkeys that hold no key again (another program
    // may have let go since), then tells what still fails.
    void retryHotKeys();

    // A capture asked for by a command, as the matching hotkey or mode takes
    // it: Screen with Rect Capture mode left aside, Window ending the mode,
    // Rect the rectangle a tick would compute now with the mode left as it
    // is. The format and quality given apply to this capture alone, and
    // `copyImage` puts its picture on the clipboard whatever the menu says.
    // `monitor`, for a screen capture, replaces config.ini's choice.
    // Uploads and delivers like the hotkeys. Returns the written file's
    // path; failures raise and show no box (the caller reports them).
    QString commandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality,
                           bool copyImage = false, const std::optional<std::string>& monitor = std::nullopt);
    // Exit for a command: saves the options (a failure raises and the program
    // stays), then ends from the event loop so that the caller gets its answer.
    void commandQuit();
    // A region picked on the spot, the format and quality given applying to
    // it alone: `done` gets the written file's path, or
    // nothing when the user cancelled; failures raise from here or reach
    // `failed`. False (and neither is called) while a picker is already up.
    bool commandRegion(std::optional<bool> bitmap, std::optional<int> quality, bool copyImage,
                       std::function<void(std::optional<QString>)> done, std::function<void(const QString&)> failed);
    const std::string& iniPath() const { return iniPath_; }

public slots:
    void chooseQuality(int index);  // a click on the item of 10% ... 100%
    void chooseBitmap();
    void chooseJpeg();
    void toggleUpload();
    void toggleRectCapture();
    void showSettings();
    void showHistory();
    void openHomePage();
    void exitProgram();
    void screenHotKeyPressed();
    void windowHotKeyPressed();
    // The Region hotkey and menu item: the region picker, then the capture.
    void regionHotKeyPressed();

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
    QString takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger, bool copyImage);
    QString takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger, bool copyImage,
                           ScreenSource& screen);
    // The picture just written (to path) onto the clipboard as PNG; raises
    // saying why not (the file stays).
    void copyCapturePicture(const QString& path, const Image& picture);
    // Freezes the desktop and shows the picker; `picked` runs with the
    // rectangle chosen, or none when cancelled. False while one is up.
    bool pickRegion(std::function<void(std::optional<ScreenRect>, ScreenSource&)> picked);
    void shutdown();
    void uploadFinished(const QString& filePath, const QString& link, const QString& error);
    // The history's side of a capture; a failure is told as a notice
    // (balloon and stderr) and never stops the capture.
    void noteCapture(const QString& path, const CaptureShot& shot, const std::string& uploadHost, const char* trigger);
    void tellHistoryProblem(const QString& text);
    // The host or uploader name the history gives server `server`.
    std::string hostNameOf(int server) const;
    // Queues the file's upload to the chosen server.
    void enqueueUpload(const QString& path);
    void deliverReady();
    void deliverLink(const QString& link, const QString& filePath);
    // An upload's failure: a notification when chosen and taken, else the box.
    void tellUploadError(const QString& error);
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
        QString filePath;  // the capture, for a notification's preview
    };
    std::deque<Delivery> deliveries_;
    std::unique_ptr<HistoryWindow> historyWindow_;
    bool delivering_ = false;

    DisplaySystem& display_;
    DesktopNotifier* notifier_;
    std::string iniPath_;
    bool loading_ = false;
    bool loadErrorShown_ = false;
    HotKeyNotices hotKeyNotices_;
    bool trayShown_ = false;          // a balloon needs the icon
    RegionScreen* region_ = nullptr;  // the picker while it is up
};
