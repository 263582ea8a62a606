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
#include "app/CaptureHistory.h"
#include "app/DesktopNotifier.h"
#include "app/ErrorBox.h"
#include "app/LinkWindow.h"
#include "app/UploadSettings.h"
#include "capture/PngEncoder.h"
#include "history/HistoryStore.h"
#include "hotkeys/HotKeySet.h"
#include "platform/DisplaySystem.h"
#include "platform/ScreenPicture.h"
#include "region/FrozenScreen.h"
#include "region/RectTracker.h"
#include "region/RegionScreen.h"
#include "region/RingWindow.h"
#include "settings/Autostart.h"
#include "settings/SettingsFile.h"
#include "ui/HistoryWindow.h"
#include "ui/SettingsWindow.h"
#include "upload/UploadQueue.h"
#include "upload/custom/UploaderFolder.h"

TrayProgram::TrayProgram(std::string iniPath, DisplaySystem& display, QWidget* parent)
    : QWidget(parent), display_(display), notifier_(new DesktopNotifier(this)), iniPath_(std::move(iniPath))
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
    on(trayMenu.historyItem, &TrayProgram::showHistory);
    // copyImageItem writes its option itself (bindOptions).
    on(trayMenu.regionItem, &TrayProgram::regionHotKeyPressed);
    on(trayMenu.exitItem, &TrayProgram::exitProgram);

    history = new CaptureHistory(historyPathBeside(iniPath_), this);
    connect(history, &CaptureHistory::problem, this, &TrayProgram::tellHistoryProblem);
    connect(history, &CaptureHistory::changed, this, [this](qint64 id) {
        if (historyWindow_) historyWindow_->captureChanged(id);
    });
    uploads = new UploadQueue(this);
    connect(uploads, &UploadQueue::uploadEnded, history, &CaptureHistory::uploadEnded);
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
    // The region hotkey holds no key until one is chosen for it.
    hotKeys->add(true, vkNone).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { runHandler([this] { regionHotKeyPressed(); }); }, Qt::QueuedConnection);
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
    historyWindow_.reset();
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

void TrayProgram::showHistory()
{
    if (!historyWindow_) historyWindow_ = std::make_unique<HistoryWindow>(*this, historyPathBeside(iniPath_));
    historyWindow_->showInFront();
}

bool TrayProgram::copyText(const QString& text)
{
    return display_.copyText(text);
}

bool TrayProgram::uploadUnderWay(std::int64_t id) const
{
    return history->uploading(id);
}

void TrayProgram::uploadAgain(const HistoryRow& capture)
{
    const QString path = QString::fromStdString(capture.file);
    if (history->uploading(path) || history->uploading(capture.id))
        throw std::runtime_error("Capture " + std::to_string(capture.id) + " is being uploaded.");
    // Only JPEG files go to the image hosts.
    if (capture.format != "jpeg")
        throw std::runtime_error("Capture " + std::to_string(capture.id) +
                                 " is not a JPEG file; only those are uploaded.");
    const int server = options.server;
    if (server < 0) throw std::runtime_error("No server is chosen in the settings window.");
    history->uploadAgain(capture.id, path, hostNameOf(server));
    enqueueUpload(path);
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
    takeAndDeliver(shotFromMarks(windowOnly, options, trackedRect()), options.uploadScreen, "hotkey",
                   options.copyImage);
}

QString TrayProgram::commandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality,
                                    bool copyImage, const std::optional<std::string>& monitor)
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
    return takeAndDeliver(shot, options.uploadScreen && !shot.bitmap, "command", options.copyImage || copyImage);
}

bool TrayProgram::pickRegion(std::function<void(std::optional<ScreenRect>, ScreenSource&)> picked)
{
    if (!ring || region_) return false;  // exiting, or a picker is up already
    ScreenSource& screen = display_.screen();
    QImage picture = desktopPicture(screen);
    if (picture.isNull()) throw std::runtime_error("The screen cannot be read");
    region_ = new RegionScreen(picture, screen.windowFrames(), display_.windows(), this);
    connect(region_, &RegionScreen::finished, this, [this, picked](std::optional<ScreenRect> rect) {
        RegionScreen* done = region_;
        region_ = nullptr;
        done->deleteLater();
        // The file holds exactly what the user saw while choosing.
        FrozenScreen frozen(done->picture());
        picked(rect, frozen);
    });
    region_->open();
    return true;
}

void TrayProgram::regionHotKeyPressed()
{
    pickRegion([this](std::optional<ScreenRect> rect, ScreenSource& frozen) {
        if (!rect) return;
        runHandler([&] {
            CaptureShot shot = shotFromMarks(false, options, std::nullopt);
            shot.area = CaptureShot::Area::Rect;
            shot.rect = *rect;
            takeAndDeliver(shot, options.uploadScreen, "hotkey", options.copyImage, frozen);
        });
    });
}

bool TrayProgram::commandRegion(std::optional<bool> bitmap, std::optional<int> quality, bool copyImage,
                                std::function<void(std::optional<QString>)> done,
                                std::function<void(const QString&)> failed)
{
    return pickRegion([=, this](std::optional<ScreenRect> rect, ScreenSource& frozen) {
        if (!rect) return done(std::nullopt);
        QString path;
        if (auto error = failureOf([&] {
                CaptureShot shot = shotFromMarks(false, options, std::nullopt);
                shot.area = CaptureShot::Area::Rect;
                shot.rect = *rect;
                if (bitmap) shot.bitmap = *bitmap;
                if (quality) shot.quality = *quality;
                path = takeAndDeliver(shot, options.uploadScreen && !shot.bitmap, "command",
                                      options.copyImage || copyImage, frozen);
            }))
            return failed(*error);
        done(path);
    });
}

QString TrayProgram::takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger, bool copyImage)
{
    return takeAndDeliver(shot, upload, trigger, copyImage, display_.screen());
}

QString TrayProgram::takeAndDeliver(const CaptureShot& shot, bool upload, const char* trigger, bool copyImage,
                                    ScreenSource& screen)
{
    // The picture is kept for the clipboard only when it goes there.
    Image picture;
    QString path = QString::fromStdString(captureRequest(shot, options, screen, {}, copyImage ? &picture : nullptr));
    const int server = options.server;
    // With no server selected nothing is uploaded (the link is the path).
    const bool toHost = upload && server >= 0;
    noteCapture(path, shot, toHost ? hostNameOf(server) : std::string(), trigger);
    if (upload) {
        // The queue answers every capture in capture order; with no server
        // selected the link is the file's path.
        // The file is read when its upload starts: one removed meanwhile gives
        // its message then, and the capture stays on disk.
        enqueueUpload(path);
    }
    // Last: a clipboard that refuses the picture must not cost the upload.
    if (copyImage) copyCapturePicture(path, picture);
    return path;
}

std::string TrayProgram::hostNameOf(int server) const
{
    return server == kUploaderServer ? options.uploader : options.serverHost(server);
}

void TrayProgram::enqueueUpload(const QString& path)
{
    const int server = options.server;
    const QString uploaderPath =
        server == kUploaderServer
            ? UploaderFolder::besideConfig(iniPath_).chosenPath(QString::fromStdString(options.uploader))
            : QString();
    uploads->enqueue(server, QString::fromStdString(options.serverHost(server)), path,
                     uploadOptionsFrom(options, uploaderPath));
}

void TrayProgram::copyCapturePicture(const QString& path, const Image& picture)
{
    QString problem;
    try {
        const std::string png = encodePng(picture);
        problem = display_.copyPicture(QByteArray(png.data(), qsizetype(png.size())));
    } catch (const std::exception& e) {
        problem = QString::fromStdString(e.what());
    }
    if (!problem.isEmpty())
        throw std::runtime_error((problem + QStringLiteral("; the capture is saved as ") + path).toStdString());
}

void TrayProgram::noteCapture(const QString& path, const CaptureShot& shot, const std::string& uploadHost,
                              const char* trigger)
{
    const char* area = shot.area == CaptureShot::Area::Window ? "window"
                       : shot.area == CaptureShot::Area::Rect ? "region"
                                                              : "screen";
    history->captureWritten({path.toStdString(), trigger, area, uploadHost, options.historyKeepDays});
}

void TrayProgram::tellHistoryProblem(const QString& text)
{
    std::fprintf(stderr, "Tarnwick: %s\n", text.toLocal8Bit().constData());
    if (trayShown_) showBalloon(text, 20);
}

void TrayProgram::uploadFinished(const QString& filePath, const QString& link, const QString& error)
{
    deliveries_.push_back({link, error, filePath});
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
            if (!d.error.isEmpty()) tellUploadError(d.error);
            deliverLink(d.link, d.filePath);
        });
    }
    delivering_ = false;
}

void TrayProgram::tellUploadError(const QString& error)
{
    if (!options.notify || !notifier_->notifyError(error)) showPlainBox(error);
}

void TrayProgram::deliverLink(const QString& link, const QString& filePath)
{
    // A link that is not known to be on the clipboard is shown instead.
    const bool copied = !options.copyLink || display_.copyText(link);
    // A notification stands for the link window, unless the window is
    // where the link must be copied from by hand.
    const bool notified =
        options.notify && !link.isEmpty() && notifier_->notifyLink(link, options.copyLink && copied, QImage(filePath));
    const bool showWindow = notified ? !copied : options.showWindow || (!copied && !link.isEmpty());
    if (showWindow && linkWindow) linkWindow->showLink(link);
    emit linkDelivered(link);
}
