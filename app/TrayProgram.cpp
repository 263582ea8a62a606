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
    trayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TrayProgram::TrayActivated);

    // Every handler's failure is shown in the error box and the program
    // carries on; no exception unwinds through Qt's own code.
    auto on = [this](QAction* item, void (TrayProgram::*handler)()) {
        connect(item, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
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
    connect(uploads, &UploadQueue::uploadFinished, this, &TrayProgram::UploadFinished);

    // The presses arrive inside the X event reader; the capture runs from
    // the event loop so that its errors reach the error box like any other.
    keyGrabs = display_.openHotKeys();
    hotKeys = std::make_unique<HotKeySet>(*keyGrabs);
    hotKeys->Item(0).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { screenHotKeyPressed(); }); }, Qt::QueuedConnection);
    };
    hotKeys->Item(1).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { windowHotKeyPressed(); }); }, Qt::QueuedConnection);
    };
    hotKeys->RegisterAll();

    // loadOptions: the ring window.
    ring = new RingWindow(display_);
    tracker = new RectTracker(options, *ring, display_, this);
    connect(tracker, &RectTracker::badRectText, this, [this](const QString& field, const QString& text) {
        ShowErrorBox(
            QStringLiteral("''%1'' is not a valid integer value in \"%2\"; the last valid rectangle stays in use")
                .arg(text, field));
    });
}

TrayProgram::~TrayProgram()
{
    uploads->cancelAll();
    if (hotKeys) hotKeys->Release();
    delete tracker;
    delete ring;
    delete trayIcon;
}

void TrayProgram::ShowTrayIcon()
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
    TellDeadHotKeys();
}

void TrayProgram::RetryHotKeys()
{
    hotKeys->RegisterAll();
    TellDeadHotKeys();
}

void TrayProgram::TellDeadHotKeys()
{
    // Until the icon shows (the splash), failures wait: a balloon needs it.
    if (!trayShown_) return;
    QStringList texts;
    for (const std::string& t : hotKeyNotices_.update(*hotKeys)) texts << QString::fromStdString(t);
    if (texts.isEmpty()) return;
    const QString text = texts.join(u'\n');
    // Also on stderr: without a notification area the balloon is not seen.
    for (const QString& t : texts) std::fprintf(stderr, "Tarnwick: %s\n", t.toLocal8Bit().constData());
    ShowBalloon(text, 20);
    emit hotKeyNotice(text);
}

void TrayProgram::ShowBalloon(const QString& text, int triesLeft)
{
    // The balloon points at where the icon is when it opens; the
    // notification area places a new icon a moment after it is shown.
    const QRect at = trayIcon->geometry();
    if (triesLeft > 0 && (at.isEmpty() || at.topLeft().isNull())) {
        QTimer::singleShot(100, this, [this, text, triesLeft] { ShowBalloon(text, triesLeft - 1); });
        return;
    }
    trayIcon->showMessage(QStringLiteral("Tarnwick"), text, QSystemTrayIcon::Warning, 15000);
}

void TrayProgram::TrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!display_.abilities().traySelfPopup) return;  // no pointer position to pop up at
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
        QMenu* menu = trayMenu.popup;
        if (!menu->isVisible()) menu->popup(QCursor::pos());
    }
}

// ---- options ----

void TrayProgram::LoadSettings()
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
        ::SetAutostart(options.startWindows);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    loading_ = false;
}

void TrayProgram::SaveSettings()
{
    saveOptions(options, iniPath_);
}

void TrayProgram::SetAutostart(bool enabled)
{
    ::SetAutostart(enabled);
}

void TrayProgram::ShowError(const QString& message)
{
    // While the options load, a failing autostart entry is reported once.
    if (loading_) {
        if (loadErrorShown_) return;
        loadErrorShown_ = true;
    }
    ShowErrorBox(message);
}

void TrayProgram::RebindHotKey(int item, int listIndex)
{
    ::RebindHotKey(*hotKeys, item, listIndex);
    TellDeadHotKeys();
}

void TrayProgram::HideRing()
{
    if (ring) ring->hide();
}

void TrayProgram::EndRectCapture()
{
    trayMenu.rectCaptureItem->setChecked(false);
    tracker->setTracking(false);  // stops the tick and hides the ring
}

// ---- tray menu ----

void TrayProgram::chooseQuality(int index)
{
    options.jpegQuality = TrayMenu::QualityOf(index);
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
    SaveSettings();  // a failure is shown and the program stays resident
    Shutdown();
}

void TrayProgram::CommandQuit()
{
    SaveSettings();
    QMetaObject::invokeMethod(this, &TrayProgram::Shutdown, Qt::QueuedConnection);
}

void TrayProgram::Shutdown()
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
    CaptureAndDeliver(false);
}

void TrayProgram::windowHotKeyPressed()
{
    if (ring) EndRectCapture();
    CaptureAndDeliver(true);
}

std::optional<ScreenRect> TrayProgram::trackedRect() const
{
    if (!trayMenu.rectCaptureItem->isChecked()) return std::nullopt;
    return tracker->rect();
}

void TrayProgram::CaptureAndDeliver(bool windowOnly)
{
    if (!ring) return;  // exiting
    TakeAndDeliver(ShotFromMarks(windowOnly, options, trackedRect()), options.uploadScreen);
}

QString TrayProgram::CommandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality)
{
    if (!ring) throw std::runtime_error("Tarnwick is exiting");
    if (area == CaptureShot::Area::Window) EndRectCapture();
    CaptureShot shot = ShotFromMarks(area == CaptureShot::Area::Window, options, trackedRect());
    shot.area = area;
    if (area == CaptureShot::Area::Rect) {
        display_.pointer().forget();  // a pointer answer kept ready may be old
        const TrackingOutcome now = tracker->RectNow();
        if (!now.ok)
            throw std::runtime_error("''" + now.failedText + "'' is not a valid integer value in \"" +
                                     RectFieldName(now.failedField) + "\"");
        shot.rect = now.rect;
    }
    if (bitmap) shot.bitmap = *bitmap;
    if (quality) shot.quality = *quality;
    // Only JPEG files go to the image hosts (the Bitmap item unticks uploading).
    return TakeAndDeliver(shot, options.uploadScreen && !shot.bitmap);
}

QString TrayProgram::TakeAndDeliver(const CaptureShot& shot, bool upload)
{
    QString path = QString::fromStdString(CaptureRequest(shot, options, display_.screen()));
    if (!upload) return path;

    // The queue answers every capture in capture order; with no server
    // selected the link is the file's path.
    const int server = options.server;
    // The file is read when its upload starts: one removed meanwhile gives
    // its message then, and the capture stays on disk.
    const QString uploaderPath =
        server == kUploaderServer
            ? UploaderFolder::BesideConfig(iniPath_).chosenPath(QString::fromStdString(options.uploader))
            : QString();
    uploads->enqueue(server, QString::fromStdString(options.serverHost(server)), path,
                     UploadOptionsFrom(options, uploaderPath));
    return path;
}

void TrayProgram::UploadFinished(const QString&, const QString& link, const QString& error)
{
    deliveries_.push_back({link, error});
    DeliverReady();
}

void TrayProgram::DeliverReady()
{
    // A message box runs a nested event loop; the outer call keeps delivering
    // so that links still arrive in capture order.
    if (delivering_) return;
    delivering_ = true;
    while (!deliveries_.empty()) {
        Delivery d = deliveries_.front();
        deliveries_.pop_front();
        RunHandler([&] {
            if (!d.error.isEmpty()) ShowPlainBox(d.error);
            DeliverLink(d.link);
        });
    }
    delivering_ = false;
}

void TrayProgram::DeliverLink(const QString& link)
{
    // A link that is not known to be on the clipboard is shown instead.
    const bool copied = !options.copyLink || display_.copyText(link);
    if ((options.showWindow || (!copied && !link.isEmpty())) && linkWindow) linkWindow->ShowLink(link);
    emit linkDelivered(link);
}
