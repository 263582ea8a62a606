#pragma once
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <array>

// The tray icon's menu, PopupMenu1, with its items and mark groups. Marks set
// from code follow the radio rules of the groups; click handlers live on the
// main form.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* PopupMenu1;
    QAction* TitleItem;
    QAction* RectCapture1;
    QAction* bmp1;
    QAction* Jpeg2;
    QMenu* jpeg1;                      // "Jpeg Compression Quality"
    std::array<QAction*, 10> Quality;  // N101 ... N1001
    QAction* UploadScreenShoot1;
    QAction* Uploadscreenshotsettings1;
    QAction* Exit1;

    // Marks the quality item of 10..100 (no item for other values).
    void MarkQuality(int quality);
    // The quality item's percent value, for a click handler.
    static int QualityOf(int index) { return (index + 1) * 10; }

private:
    QActionGroup* fileTypeGroup_;
    QActionGroup* qualityGroup_;
};
