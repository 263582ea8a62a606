#include "app/TrayProgram.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <stdexcept>

#include "app/Artwork.h"
#include "app/ErrorBox.h"
#include "app/LinkWindow.h"
#include "app/UploadSettings.h"
#include "history/HistoryRecording.h"
#include "history/HistoryStore.h"
#include "hotkeys/HotKeySet.h"
#include "platform/DisplaySystem.h"
#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "settings/Autostart.h"
#include "settings/SettingsFile.h"
#include "ui/SettingsWindow.h"
#include "upload/UploadQueue.h"
#include "upload/custom/UploaderFolder.h"

TrayProgram::TrayProgram(std::string iniPath, DisplaySystem& display, QWidget* parent)
    : QWidget(parent), display_(display), iniPath_(std::move(iniPath))
{
    trayMenu.bindOptions(options);
    setObjectName(QStringLiteral("trayProgram"));
    setGeometry(332, 260, 239, 155);

    // Components first: the handlers below use them.
    trayIcon = new QSystemTrayIcon(programIcon(), this);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TrayProgram::trayActivated);

    // Every handler's failure is shown in the error box and the program
    // carries on; no exception unwinds through Qt's own code.
    auto on = [this](QAction* item, void (TrayProgram::*handler)()) {
        connect(item, &QAction::triggered, this,
                [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
    };
    on(trayMenu.titleItem, &TrayProgram::openHomePage);
    on(trayMenu.rectCaptureItem, &TrayProgram::toggleRectCapture);
    on(trayMenu.bitmapItem, &TrayProgram::chooseBitmap);
    on(trayMenu.jpegItem, &TrayProgram::chooseJpeg);
    for (int i = 0; i < 10; ++i)
        connect(trayMenu.qualityItems[i], &QAction::triggered, this, [this, i] { chooseQuality(i); });
    on(trayMenu.uploadItem, &TrayProgram::toggleUpload);
    on(trayMenu.settingsItem, &TrayProgram::showSettings);
    on(trayMenu.exitItem, &TrayProgram::exitProgram);

    uploads = new UploadQueue(this);
    connect(uploads, &UploadQueue::uploadEnded, this, &TrayProgram::noteUpload);
    connect(uploads, &UploadQueue::uploadFinished, this, &TrayProgram::uploadFinished);

    // The presses arrive inside the X event reader; the capture runs from
    // the event loop so that its errors reach the error box like any other.
    keyGrabs = display_.openHotKeys();
    hotKeys = std::make_unique<HotKeySet>(*keyGrabs);
    hotKeys->item(0).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { runHandler([this] { screenHotKeyPressed(); }); }, Qt::QueuedConnection);
    };
    hotKeys->item(1).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { runHandler([this] { windowHotKeyPressed(); }); }, Qt::QueuedConnection);
    };
    hotKeys->registerAll();

    // loadOptions: the ring window.
    ring = new RingWindow(display_);
    tracker = new RectTracker(options, *ring, display_, this);
    connect(tracker, &RectTracker::badRectText, this, [this](const QString& field, const QString& text) {
        showErrorBox(
            QStringLiteral("''%1'' is not a valid integer value in \"%2\"; the last valid rectangle stays in use")
                .arg(text, field));
    });
}

TrayProgram::~TrayProgram()
{
    uploads->cancelAll();
    if (hotKeys) hotKeys->release();
    delete tracker;
    delete ring;
    delete trayIcon;
}

void TrayProgram::showTrayIcon()
{
    if (!display_.abilities().traySelfPopup) {
        // StatusNotifierItem: the host shows the menu Qt exports.
        trayIcon->setContextMenu(trayMenu.popup);
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fprintf(stderr,
                         "Tarnwick: no notification-area host is running, so the tray icon cannot be "
                         "shown; Tarnwick keeps running and the tarnwick command still reaches it.\n");
    }
    trayIcon->setVisible(true);
    trayShown_ = true;
    tellDeadHotKeys();
}

void TrayProgram::retryHotKeys()
{
    hotKeys->registerAll();
    tellDeadHotKeys();
}

void TrayProgram::tellDeadHotKeys()
{
    // Until the icon shows (the splash), failures wait: a balloon needs it.
    if (!trayShown_) return;
    QStringList texts;
    for (const std::string& t : hotKeyNotices_.update(*hotKeys)) texts << QString::fromStdString(t);
    if (texts.isEmpty()) return;
    const QString text = texts.join(u'\n');
    // Also on stderr: without a notification area the balloon is not seen.
    for (const QString& t : texts) std::fprintf(stderr, "Tarnwick: %s\n", t.toLocal8Bit().constData());
    showBalloon(text, 20);
    emit hotKeyNotice(text);
}

void TrayProgram::showBalloon(const QString& text, int triesLeft)
{
    // The balloon points at where the icon is when it opens; the
    // notification area places a new icon a moment after it is shown.
    const QRect at = trayIcon->geometry();
    if (triesLeft > 0 && (at.isEmpty() || at.topLeft().isNull())) {
        QTimer::singleShot(100, this, [this, text, triesLeft] { showBalloon(text, triesLeft - 1); });
        return;
    }
    trayIcon->showMessage(QStringLiteral("Tarnwick"), text, QSystemTrayIcon::Warning, 15000);
}

void TrayProgram::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!display_.abilities().traySelfPopup) {
        // No pointer position to pop up at. Hosts that draw no menu (swaybar)
        // only activate the item: the settings window must be reachable.
        if (reason == QSystemTrayIcon::Trigger) showSettings();
        return;
    }
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
        QMenu* menu = trayMenu.popup;
        if (!menu->isVisible()) menu->popup(QCursor::pos());
    }
}

// ---- options ----

void TrayProgram::loadSettings()
{
    loading_ = true;
    loadErrorShown_ = false;
    options = loadOptions(iniPath_);
    trayMenu.showOptions(options);
    // A changed "Run with windows startup" writes the autostart entry here.
    if (settingsWindow) settingsWindow->showOptions();
    // The entry is written again whether or not it changed: it may be gone.
    // Either failure is told once (ShowError) and loading has finished.
    try {
        ::setAutostart(options.startWindows);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    loading_ = false;
}

void TrayProgram::saveSettings()
{
    saveOptions(options, iniPath_);
}

void TrayProgram::setAutostart(bool enabled)
{
    ::setAutostart(enabled);
}

void TrayProgram::showError(const QString& message)
{
    // While the options load, a failing autostart entry is reported once.
    if (loading_) {
        if (loadErrorShown_) return;
        loadErrorShown_ = true;
    }
    showErrorBox(message);
}

void TrayProgram::rebindHotKey(int item, int listIndex)
{
    ::rebindHotKey(*hotKeys, item, listIndex);
    tellDeadHotKeys();
}

void TrayProgram::hideRing()
{
    if (ring) ring->hide();
}

void TrayProgram::endRectCapture()
{
    trayMenu.rectCaptureItem->setChecked(false);
    tracker->setTracking(false);  // stops the tick and hides the ring
}

// ---- tray menu ----

void TrayProgram::chooseQuality(int index)
{
    options.jpegQuality = TrayMenu::qualityOf(index);
}

void TrayProgram::chooseBitmap()
{
    trayMenu.uploadItem->setChecked(false);
    trayMenu.bitmapItem->setChecked(true);
}

void TrayProgram::chooseJpeg()
{
    trayMenu.jpegItem->setChecked(true);
}

void TrayProgram::toggleUpload()
{
    if (!options.jpeg) trayMenu.uploadItem->setChecked(false);
}

void TrayProgram::toggleRectCapture()
{
    if (!ring) return;  // exiting: no tick may outlive the ring window
    tracker->setTracking(trayMenu.rectCaptureItem->isChecked());
}

void TrayProgram::showSettings()
{
    if (!settingsWindow) return;
    settingsWindow->show();
    settingsWindow->raise();
    settingsWindow->activateWindow();
}

void TrayProgram::openHomePage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));  // result ignored
}

void TrayProgram::exitProgram()
{
    saveSettings();  // a failure is shown and the program stays resident
    shutdown();
}

void TrayProgram::commandQuit()
{
    saveSettings();
    QMetaObject::invokeMethod(this, &TrayProgram::shutdown, Qt::QueuedConnection);
}

void TrayProgram::shutdown()
{
    if (!ring) return;  // already ending
    tracker->setTracking(false);
    delete ring;
    ring = nullptr;
    // Queued uploads are dropped and the one in flight cancelled; the files
    // stay on disk and Exit never waits for the network.
    uploads->cancelAll();
    QCoreApplication::quit();
}

// ---- capture requests ----

void TrayProgram::screenHotKeyPressed()
{
    captureAndDeliver(false);
}

void TrayProgram::windowHotKeyPressed()
{
    if (ring) endRectCapture();
    captureAndDeliver(true);
}

std::optional<ScreenRect> TrayProgram::trackedRect() const
{
    if (!trayMenu.rectCaptureItem->isChecked()) return std::nullopt;
    return tracker->rect();
}

void TrayProgram::captureAndDeliver(bool windowOnly)
{
    if (!ring) return;  // exiting
    takeAndDeliver(shotFromMarks(windowOnly, options, trackedRect()), options.uploadScreen, "hotkey");
}

QString TrayProgram::commandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality,
                                    const std::optional<std::string>& monitor)
{
    if (!ring) throw std::runtime_error("Tarnwick is exiting");
    if (area == CaptureShot::Area::Window) endRectCapture();
    CaptureShot shot = shotFromMarks(area == CaptureShot::Area::Window, options, trackedRect());
    shot.area = area;
    if (area == CaptureShot::Area::Rect) {
        display_.pointer().forget();  // a pointer answer kept ready may be old
        const TrackingOutcome now = tracker->rectNow();
        if (!now.ok)
            throw std::runtime_error("''" + now.failedText + "'' is not a valid integer value in \"" +
                                     rectFieldName(now.failedField) + "\"");
        shot.rect = now.rect;
    }
    if (bitmap) shot.bitmap = *bitmap;
    if (quality) shot.quality = *quality;
    if (monitor) shot.monitor = *monitor;
    // Only JPEG files go to the image hosts (the Bitmap item unticks uploading).
    return takeAndDeliver(shot, options.uploadScreen && !shot.bitmap, "command");
}

QString TrayProgram::takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger)
{
    QString path = QString::fromStdString(captureRequest(shot, options, display_.screen()));
    const int server = options.server;
    // With no server selected nothing is uploaded (the link is the path).
    const bool toHost = upload && server >= 0;
    const std::string hostName = !toHost                     ? std::string()
                                 : server == kUploaderServer ? options.uploader
                                                             : options.serverHost(server);
    const qint64 row = noteCapture(path, shot, hostName, trigger);
    if (!upload) return path;
    if (row > 0 && toHost) historyRows_.insert(path, row);

    // The queue answers every capture in capture order; with no server
    // selected the link is the file's path.
    // The file is read when its upload starts: one removed meanwhile gives
    // its message then, and the capture stays on disk.
    const QString uploaderPath =
        server == kUploaderServer
            ? UploaderFolder::besideConfig(iniPath_).chosenPath(QString::fromStdString(options.uploader))
            : QString();
    uploads->enqueue(server, QString::fromStdString(options.serverHost(server)), path,
                     uploadOptionsFrom(options, uploaderPath));
    return path;
}

qint64 TrayProgram::noteCapture(const QString& path, const CaptureShot& shot, const std::string& uploadHost,
                                const char* trigger)
{
    const char* area = shot.area == CaptureShot::Area::Window ? "window"
                       : shot.area == CaptureShot::Area::Rect ? "region"
                                                              : "screen";
    try {
        return recordCapture(historyPathBeside(iniPath_),
                             {path.toStdString(), trigger, area, uploadHost, options.historyKeepDays});
    } catch (const std::exception& e) {
        tellHistoryProblem(e);
        return 0;
    }
}

void TrayProgram::noteUpload(const QString& filePath, const UploadResult& result, qint64 milliseconds)
{
    const qint64 row = historyRows_.take(filePath);
    if (row <= 0) return;  // not recorded when it was taken
    try {
        recordUpload(historyPathBeside(iniPath_), row,
                     {result.link.toStdString(), result.thumbnailUrl.toStdString(), result.deletionUrl.toStdString(),
                      result.errorMessage.toStdString(), milliseconds});
    } catch (const std::exception& e) {
        tellHistoryProblem(e);
    }
}

void TrayProgram::tellHistoryProblem(const std::exception& e)
{
    const QString text = QString::fromStdString(historyProblemText(e));
    std::fprintf(stderr, "Tarnwick: %s\n", text.toLocal8Bit().constData());
    if (trayShown_) showBalloon(text, 20);
}

void TrayProgram::uploadFinished(const QString&, const QString& link, const QString& error)
{
    deliveries_.push_back({link, error});
    deliverReady();
}

void TrayProgram::deliverReady()
{
    // A message box runs a nested event loop; the outer call keeps delivering
    // so that links still arrive in capture order.
    if (delivering_) return;
    delivering_ = true;
    while (!deliveries_.empty()) {
        Delivery d = deliveries_.front();
        deliveries_.pop_front();
        runHandler([&] {
            if (!d.error.isEmpty()) showPlainBox(d.error);
            deliverLink(d.link);
        });
    }
    delivering_ = false;
}

void TrayProgram::deliverLink(const QString& link)
{
    // A link that is not known to be on the clipboard is shown instead.
    const bool copied = !options.copyLink || display_.copyText(link);
    if ((options.showWindow || (!copied && !link.isEmpty())) && linkWindow) linkWindow->showLink(link);
    emit linkDelivered(link);
}
