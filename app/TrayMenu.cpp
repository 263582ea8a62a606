#include "app/TrayMenu.h"

#include "app/Artwork.h"

static QAction* Item(QMenu* menu, const char* name, const QString& caption, bool checkable)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
}

TrayMenu::TrayMenu(QObject* parent) : QObject(parent)
{
    PopupMenu1 = new QMenu();
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    TitleItem = Item(PopupMenu1, "TitleItem", QStringLiteral("Tarnwick v %1").arg(kProgramVersion), false);
    PopupMenu1->addSeparator();
    RectCapture1 = Item(PopupMenu1, "RectCapture1", QStringLiteral("Rect Capture"), true);
    PopupMenu1->addSeparator();
    bmp1 = Item(PopupMenu1, "bmp1", QStringLiteral("Bitmap"), true);
    Jpeg2 = Item(PopupMenu1, "Jpeg2", QStringLiteral("Jpeg"), true);
    Jpeg2->setChecked(true);
    PopupMenu1->addSeparator();
    jpeg1 = PopupMenu1->addMenu(QStringLiteral("Jpeg Compression Quality"));
    jpeg1->setObjectName(QStringLiteral("jpeg1"));
    for (int i = 0; i < 10; ++i) {
        Quality[i] = Item(jpeg1, "", QStringLiteral("%1%").arg(QualityOf(i)), true);
        Quality[i]->setObjectName(QStringLiteral("N%1").arg(QualityOf(i) * 10 + 1));
    }
    PopupMenu1->addSeparator();
    UploadScreenShoot1 = Item(PopupMenu1, "UploadScreenShoot1", QStringLiteral("Upload ScreenShot"), true);
    Uploadscreenshotsettings1 = Item(PopupMenu1, "Uploadscreenshotsettings1", QStringLiteral("Settings"), false);
    PopupMenu1->addSeparator();
    Exit1 = Item(PopupMenu1, "Exit1", QStringLiteral("Exit"), false);

    // A marked radio item can be clicked off; the handlers then decide.
    fileTypeGroup_ = new QActionGroup(this);
    fileTypeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    fileTypeGroup_->addAction(bmp1);
    fileTypeGroup_->addAction(Jpeg2);
    qualityGroup_ = new QActionGroup(this);
    qualityGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : Quality) qualityGroup_->addAction(a);
}

TrayMenu::~TrayMenu()
{
    delete PopupMenu1;
}

void TrayMenu::MarkQuality(int quality)
{
    if (quality % 10 == 0 && quality >= 10 && quality <= 100) Quality[quality / 10 - 1]->setChecked(true);
}
