#pragma once
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <array>

struct Options;

// The tray icon's menu, popup, with its items and mark groups. Marks set
// from code follow the radio rules of the groups; click handlers live on the
// tray program. The file type and upload marks write the options they show.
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
    QAction* regionItem;     // "Capture Region…"
    QAction* copyImageItem;  // "Copy image to clipboard"
    QAction* historyItem;    // "History…"
    QAction* exitItem;

    // From now on the Jpeg, Upload and Copy image marks write their options
    // (`options` must outlive the menu).
    void bindOptions(Options& options);
    // Marks the file type, quality, upload and image copy of the options.
    void showOptions(const Options& options);
    // Marks the quality item of 10..100 (no item for other values).
    void markQuality(int quality);
    // The quality item's percent value, for a click handler.
    static int qualityOf(int index) { return (index + 1) * 10; }

private:
    QActionGroup* fileTypeGroup_;
    QActionGroup* qualityGroup_;
};
