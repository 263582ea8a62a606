#include "app/MainForm.h"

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
#include "hotkeys/HotKeys.h"
#include "platform/DisplaySystem.h"
#include "region/FlashingWnd.h"
#include "region/RectTracker.h"
#include "settings/Autostart.h"
#include "settings/SettingsFile.h"
#include "settings/UploaderFolder.h"
#include "settings/window/SettingsWindow.h"
#include "upload/UploadQueue.h"

TForm1::TForm1(std::string iniPath, DisplaySystem& display, QWidget* parent)
    : QWidget(parent), Options(Form3, Menu), display_(display), iniPath_(std::move(iniPath))
{
    setObjectName(QStringLiteral("Form1"));
    setGeometry(332, 260, 239, 155);

    // Components first, as the form's design has them.
    CoolTrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this, &TForm1::TrayActivated);

    // Every handler's failure is shown in the error box and the program
    // carries on; no exception unwinds through Qt's own code.
    auto on = [this](QAction* item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(Menu.TitleItem, &TForm1::TitleItemClick);
    on(Menu.RectCapture1, &TForm1::RectCapture1Click);
    on(Menu.bmp1, &TForm1::bmp1Click);
    on(Menu.Jpeg2, &TForm1::Jpeg2Click);
    for (int i = 0; i < 10; ++i) connect(Menu.Quality[i], &QAction::triggered, this, [this, i] { QualityClick(i); });
    on(Menu.UploadScreenShoot1, &TForm1::UploadScreenShoot1Click);
    on(Menu.Uploadscreenshotsettings1, &TForm1::Uploadscreenshotsettings1Click);
    on(Menu.Exit1, &TForm1::Exit1Click);

    IdHTTP1 = new UploadQueue(this);
    connect(IdHTTP1, &UploadQueue::uploadFinished, this, &TForm1::UploadFinished);

    // The presses arrive inside the X event reader; the capture runs from
    // the event loop so that its errors reach the error box like any other.
    KeyGrabs = display_.openHotKeys();
    AMHotKeys1 = std::make_unique<TAMHotKeys>(*KeyGrabs);
    AMHotKeys1->Item(0).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { AMHotKeys1HotKeys0HotKey(); }); }, Qt::QueuedConnection);
    };
    AMHotKeys1->Item(1).OnHotKey = [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { AMHotKeys1HotKeys1HotKey(); }); }, Qt::QueuedConnection);
    };
    AMHotKeys1->RegisterAll();

    // FormCreate: the ring window.
    FlashingWnd = new TFlashingWnd(display_);
    Tracker = new RectTracker(Options, *FlashingWnd, display_, this);
    connect(Tracker, &RectTracker::badRectText, this, [this](const QString& field, const QString& text) {
        ShowErrorBox(
            QStringLiteral("''%1'' is not a valid integer value in \"%2\"; the last valid rectangle stays in use")
                .arg(text, field));
    });
}

TForm1::~TForm1()
{
    IdHTTP1->cancelAll();
    if (AMHotKeys1) AMHotKeys1->Release();
    delete Tracker;
    delete FlashingWnd;
    delete CoolTrayIcon1;
}

void TForm1::ShowTrayIcon()
{
    if (!display_.abilities().traySelfPopup) {
        // StatusNotifierItem: the host shows the menu Qt exports.
        CoolTrayIcon1->setContextMenu(Menu.PopupMenu1);
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fprintf(stderr,
                         "Tarnwick: no notification-area host is running, so the tray icon cannot be "
                         "shown; Tarnwick keeps running and the tarnwick command still reaches it.\n");
    }
    CoolTrayIcon1->setVisible(true);
    trayShown_ = true;
    TellDeadHotKeys();
}

void TForm1::RetryHotKeys()
{
    AMHotKeys1->RegisterAll();
    TellDeadHotKeys();
}

void TForm1::TellDeadHotKeys()
{
    // Until the icon shows (the splash), failures wait: a balloon needs it.
    if (!trayShown_) return;
    QStringList texts;
    for (const std::string& t : hotKeyNotices_.update(*AMHotKeys1)) texts << QString::fromStdString(t);
    if (texts.isEmpty()) return;
    const QString text = texts.join(u'\n');
    // Also on stderr: without a notification area the balloon is not seen.
    for (const QString& t : texts) std::fprintf(stderr, "Tarnwick: %s\n", t.toLocal8Bit().constData());
    ShowBalloon(text, 20);
    emit hotKeyNotice(text);
}

void TForm1::ShowBalloon(const QString& text, int triesLeft)
{
    // The balloon points at where the icon is when it opens; the
    // notification area places a new icon a moment after it is shown.
    const QRect at = CoolTrayIcon1->geometry();
    if (triesLeft > 0 && (at.isEmpty() || at.topLeft().isNull())) {
        QTimer::singleShot(100, this, [this, text, triesLeft] { ShowBalloon(text, triesLeft - 1); });
        return;
    }
    CoolTrayIcon1->showMessage(QStringLiteral("Tarnwick"), text, QSystemTrayIcon::Warning, 15000);
}

void TForm1::TrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!display_.abilities().traySelfPopup) return;  // no pointer position to pop up at
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
        QMenu* menu = Menu.PopupMenu1;
        if (!menu->isVisible()) menu->popup(QCursor::pos());
    }
}

// ---- options ----

void TForm1::LoadSettings()
{
    loading_ = true;
    loadErrorShown_ = false;
    ::LoadSettings(
        Options, iniPath_, [this](bool on) { ::SetAutostart(on); },
        [this](const std::string& message) { ShowError(QString::fromStdString(message)); });
    loading_ = false;
}

void TForm1::SaveSettings()
{
    ::SaveSettings(Options, iniPath_);
}

void TForm1::SetAutostart(bool enabled)
{
    ::SetAutostart(enabled);
}

void TForm1::ShowError(const QString& message)
{
    // While the options load, a failing autostart entry is reported once.
    if (loading_) {
        if (loadErrorShown_) return;
        loadErrorShown_ = true;
    }
    ShowErrorBox(message);
}

void TForm1::RebindHotKey(int item, int listIndex)
{
    ::RebindHotKey(*AMHotKeys1, item, listIndex);
    TellDeadHotKeys();
}

void TForm1::HideRing()
{
    if (FlashingWnd) FlashingWnd->hide();
}

void TForm1::EndRectCapture()
{
    Menu.RectCapture1->setChecked(false);
    Tracker->setTracking(false);  // stops the tick and hides the ring
}

// ---- tray menu ----

void TForm1::QualityClick(int index)
{
    JpegQuality = TrayMenu::QualityOf(index);
}

void TForm1::bmp1Click()
{
    Menu.UploadScreenShoot1->setChecked(false);
    Menu.bmp1->setChecked(true);
}

void TForm1::Jpeg2Click()
{
    Menu.Jpeg2->setChecked(true);
}

void TForm1::UploadScreenShoot1Click()
{
    if (Menu.bmp1->isChecked()) Menu.UploadScreenShoot1->setChecked(false);
}

void TForm1::RectCapture1Click()
{
    if (!FlashingWnd) return;  // exiting: no tick may outlive the ring window
    Tracker->setTracking(Menu.RectCapture1->isChecked());
}

void TForm1::Uploadscreenshotsettings1Click()
{
    if (!Form3) return;
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}

void TForm1::TitleItemClick()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));  // result ignored
}

void TForm1::Exit1Click()
{
    SaveSettings();  // a failure is shown and the program stays resident
    Shutdown();
}

void TForm1::CommandQuit()
{
    SaveSettings();
    QMetaObject::invokeMethod(this, &TForm1::Shutdown, Qt::QueuedConnection);
}

void TForm1::Shutdown()
{
    if (!FlashingWnd) return;  // already ending
    Tracker->setTracking(false);
    delete FlashingWnd;
    FlashingWnd = nullptr;
    // Queued uploads are dropped and the one in flight cancelled; the files
    // stay on disk and Exit never waits for the network.
    IdHTTP1->cancelAll();
    QCoreApplication::quit();
}

// ---- capture requests ----

void TForm1::AMHotKeys1HotKeys0HotKey()
{
    CaptureAndDeliver(false);
}

void TForm1::AMHotKeys1HotKeys1HotKey()
{
    if (FlashingWnd) EndRectCapture();
    CaptureAndDeliver(true);
}

void TForm1::CaptureAndDeliver(bool windowOnly)
{
    if (!FlashingWnd) return;  // exiting
    TakeAndDeliver(ShotFromMarks(windowOnly, Options), Menu.UploadScreenShoot1->isChecked());
}

QString TForm1::CommandCapture(CaptureShot::Area area, std::optional<bool> bitmap, std::optional<int> quality)
{
    if (!FlashingWnd) throw std::runtime_error("Tarnwick is exiting");
    if (area == CaptureShot::Area::Window) EndRectCapture();
    CaptureShot shot = ShotFromMarks(area == CaptureShot::Area::Window, Options);
    shot.area = area;
    if (area == CaptureShot::Area::Rect) {
        display_.pointer().forget();  // a pointer answer kept ready may be old
        const TrackingOutcome now = Tracker->RectNow();
        if (!now.ok)
            throw std::runtime_error("''" + now.failedText + "'' is not a valid integer value in \"" +
                                     RectFieldName(now.failedField) + "\"");
        shot.rect = now.rect;
    }
    if (bitmap) shot.bitmap = *bitmap;
    if (quality) shot.quality = *quality;
    // Only JPEG files go to the image hosts (the Bitmap item unticks uploading).
    return TakeAndDeliver(shot, Menu.UploadScreenShoot1->isChecked() && !shot.bitmap);
}

QString TForm1::TakeAndDeliver(const CaptureShot& shot, bool upload)
{
    QString path = QString::fromStdString(CaptureRequest(shot, Options, display_.screen()));
    if (!upload) return path;

    // The queue answers every capture in capture order; with no server
    // selected the link is the file's path.
    const int server = Options.server();
    UploadOptions options{.readTimeout = std::chrono::seconds(Options.uploadTimeout()),
                          .connectTimeout = std::chrono::seconds(Options.uploadConnectTimeout()),
                          .speed = {static_cast<std::size_t>(Options.uploadMinSpeed()),
                                    std::chrono::seconds(Options.uploadSpeedWindow())},
                          .tls = {.caFile = Options.uploadCaFile()}};
    // The file is read when its upload starts: one removed meanwhile gives
    // its message then, and the capture stays on disk.
    if (server == kUploaderServer)
        options.uploaderPath =
            UploaderFolder::BesideConfig(iniPath_).chosenPath(QString::fromStdString(Options.uploader()));
    IdHTTP1->enqueue(server, QString::fromStdString(Options.serverHost(server)), path, options);
    return path;
}

void TForm1::UploadFinished(const QString&, const QString& link, const QString& error)
{
    deliveries_.push_back({link, error});
    DeliverReady();
}

void TForm1::DeliverReady()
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

void TForm1::DeliverLink(const QString& link)
{
    // A link that is not known to be on the clipboard is shown instead.
    const bool copied = !Options.copyLink() || display_.copyText(link);
    if ((Options.showWindow() || (!copied && !link.isEmpty())) && Form4) Form4->ShowLink(link);
    emit linkDelivered(link);
}
