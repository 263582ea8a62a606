#pragma once
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <array>

// The tray icon's menu, popup, with its items and mark groups. Marks set
// from code follow the radio rules of the groups; click handlers live on the
// tray program.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* popup;
    QAction* titleItem;
    QAction* rectCaptureItem;
    QAction* bitmapItem;
    QAction* jpegItem;
    QMenu* qualityMenu;                     // "Jpeg Compression Quality"
    std::array<QAction*, 10> qualityItems;  // 10% ... 100%
    QAction* uploadItem;
    QAction* settingsItem;
    QAction* exitItem;

    // Marks the quality item of 10..100 (no item for other values).
    void MarkQuality(int quality);
    // The quality item's percent value, for a click handler.
    static int QualityOf(int index) { return (index + 1) * 10; }

private:
    QActionGroup* fileTypeGroup_;
    QActionGroup* qualityGroup_;
};
