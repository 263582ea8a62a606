/*
 * Builds the tray popup, ties part of its state to the options and sets its marks from them. The
 * constructor makes the items first and groups the radio items afterwards. After bindOptions, a
 * mark changed by click or by code writes its option through the toggled signal, while quality is
 * only displayed here and is stored by the click handler.
 */
#include "app/TrayMenu.h"

#include "app/Artwork.h"
#include "settings/Options.h"

static QAction* item(QMenu* menu, const char* name, const QString& caption, bool checkable)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
}

TrayMenu::TrayMenu(QObject* parent) : QObject(parent)
{
    popup = new QMenu();
    popup->setObjectName(QStringLiteral("trayMenu"));
    titleItem = item(popup, "titleItem", QStringLiteral("Tarnwick v %1").arg(kProgramVersion), false);
    popup->addSeparator();
    rectCaptureItem = item(popup, "rectCaptureItem", QStringLiteral("Rect Capture"), true);
    popup->addSeparator();
    bitmapItem = item(popup, "bitmapItem", QStringLiteral("Bitmap"), true);
    jpegItem = item(popup, "jpegItem", QStringLiteral("Jpeg"), true);
    // Set before bindOptions can connect anything, so this default mark writes no option.
    jpegItem->setChecked(true);
    popup->addSeparator();
    qualityMenu = popup->addMenu(QStringLiteral("Jpeg Compression Quality"));
    qualityMenu->setObjectName(QStringLiteral("qualityMenu"));
    for (int i = 0; i < 10; ++i) {
        qualityItems[i] = item(qualityMenu, "", QStringLiteral("%1%").arg(qualityOf(i)), true);
        qualityItems[i]->setObjectName(QStringLiteral("quality%1").arg(qualityOf(i)));
    }
    popup->addSeparator();
    uploadItem = item(popup, "uploadItem", QStringLiteral("Upload ScreenShot"), true);
    settingsItem = item(popup, "settingsItem", QStringLiteral("Settings"), false);
    regionItem = item(popup, "regionItem", QStringLiteral("Capture Region…"), false);
    copyImageItem = item(popup, "copyImageItem", QStringLiteral("Copy image to clipboard"), true);
    historyItem = item(popup, "historyItem", QStringLiteral("History\u2026"), false);
    popup->addSeparator();
    exitItem = item(popup, "exitItem", QStringLiteral("Exit"), false);

    // A marked radio item can be clicked off; the handlers then decide.
    fileTypeGroup_ = new QActionGroup(this);
    fileTypeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    fileTypeGroup_->addAction(bitmapItem);
    fileTypeGroup_->addAction(jpegItem);
    qualityGroup_ = new QActionGroup(this);
    qualityGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : qualityItems) qualityGroup_->addAction(a);
}

TrayMenu::~TrayMenu()
{
    // The menu has no parent, so it is deleted here, taking its items and the quality submenu
    // along.
    delete popup;
}

void TrayMenu::bindOptions(Options& options)
{
    // Bitmap needs no connection: marking it makes the group unmark Jpeg, and that toggle stores
    // false. Clicking a marked Jpeg also stores false until chooseJpeg marks it again.
    connect(jpegItem, &QAction::toggled, this, [&options](bool on) { options.jpeg = on; });
    connect(uploadItem, &QAction::toggled, this, [&options](bool on) { options.uploadScreen = on; });
    connect(copyImageItem, &QAction::toggled, this, [&options](bool on) { options.copyImage = on; });
}

void TrayMenu::showOptions(const Options& options)
{
    const Options shown = options;  // bound marks write back as they change
    // Marking a quality never changes options.jpegQuality, so a value without an item survives.
    markQuality(shown.jpegQuality);
    (shown.jpeg ? jpegItem : bitmapItem)->setChecked(true);
    uploadItem->setChecked(shown.uploadScreen);
    copyImageItem->setChecked(shown.copyImage);
}

void TrayMenu::markQuality(int quality)
{
    // 70 marks index 6, the 70% item; 75 or 0 leaves the previous mark standing.
    if (quality % 10 == 0 && quality >= 10 && quality <= 100) qualityItems[quality / 10 - 1]->setChecked(true);
}
