#pragma once
// The settings window: shows the options that are not in the tray menu and
// writes every edit into them at once; there is no OK.

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "region/SelectionTarget.h"
#include "ui/SettingsWindowHost.h"
#include "upload/custom/UploaderFolder.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class BalloonHint;
class DisplaySystem;
struct Options;

class SettingsWindow : public QWidget, public SelectionTarget {
    Q_OBJECT
public:
    // Edits `options`, which must outlive the window; its controls show them
    // from showOptions() on. The screen picture for "Select by hand" and the
    // window hints come from `display`.
    SettingsWindow(SettingsWindowHost& host, Options& options, DisplaySystem& display, QWidget* parent = nullptr);

    QPushButton *browseButton, *selectByHandButton, *closeButton, *defaultRectButton, *updatesButton;
    QTabWidget* pages;
    QWidget *mainPage, *rectPage;
    QGroupBox *mainGroup, *rectGroup;
    QLabel *serverLabel, *screenKeyLabel, *screenFolderLabel, *settingsLabel, *windowKeyLabel, *regionKeyLabel,
        *rectXLabel, *rectYLabel, *rectWidthLabel, *rectHeightLabel, *rectSettingsLabel;
    QComboBox *serverList, *screenKeyList, *windowKeyList, *regionKeyList;
    // Where the display system has no global hotkeys: how to bind them
    // instead (null elsewhere).
    QLabel* hotKeyNote = nullptr;
    QLineEdit *rectWidthEdit, *screenFolderEdit, *rectHeightEdit, *rectXEdit, *rectYEdit;
    QCheckBox *copyLinkBox, *showWindowBox, *showCursorBox, *showTaskbarBox, *autostartBox, *followMouseBox,
        *drawBorderBox;
    QCheckBox* notifyBox;  // "Notify instead of showing boxes"
    BalloonHint* updatesHint;

    // Have the host load the options, then bind the screen and the window hotkey.
    void loadOptions();
    // Puts the options into the controls. A changed "Run with windows startup"
    // or "Draw Rect Border" runs its action, as a click would.
    void showOptions();
    // The texts of serverList's two entries; the selected index stays.
    void setServerHosts(const QString& server0, const QString& server1);

    // After the two built-in hosts serverList lists each usable uploader by
    // its Name (with its file name when two share one); an item's data is
    // its file name, which is what the pick is kept by. A picked uploader
    // whose file is gone or unusable stays listed, marked so: the user's
    // choice never moves to another host by itself.
    void setUploaders(const std::vector<UploaderEntry>& found);
    void selectUploader(const QString& fileName);  // empty: no selection
    QString selectedUploader() const;              // empty unless an uploader is selected
    // The uploaders to list, read again each time the window is shown
    // (files may come and go meanwhile); unset: none.
    std::function<std::vector<UploaderEntry>()> listUploaders;

    // The folder browser: title, initial folder (empty: none) -> chosen
    // folder, empty when cancelled. Replaceable for tests.
    std::function<QString(const QString& title, const QString& initial)> browseForFolder;

    // SelectionTarget: the rectangle dragged out by hand, and back on screen.
    void takeSelection(int x, int y, int width, int height) override;
    void showAgain() override;

public slots:
    void browseScreenFolder();
    void selectByHand();
    void closeClicked();
    void restoreDefaultRect();
    void autostartToggled();
    void drawBorderToggled();
    void screenKeyPicked(int index);
    void windowKeyPicked(int index);
    void regionKeyPicked(int index);
    // Mark the rectangle field ("Width", "Height", "X", "Y") whose text the
    // tracking cannot read; only one field is marked at a time.
    void markBadRectField(const QString& fieldName);
    void clearRectFieldMarks();

signals:
    // The user changed or confirmed something in the window (a list pick,
    // also of the same entry, a click, an edited field).
    void optionsChanged();
    // An option changed through a control, keystrokes included, as it is
    // written into the options.
    void optionsEdited();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshUploaders();
    void buildMainPage();
    void buildRectPage();
    void setTabOrder();
    // Disables what the display system cannot do, saying why.
    void markUnavailable();
    void rebind(int item, int index);
    void bindControls();
    void serverPicked(int index);

    SettingsWindowHost& host_;
    Options& options_;
    DisplaySystem& display_;
    std::array<int, 3> boundIndex_{-2, -2, -2};  // list index each hotkey was last bound with
    std::vector<UploaderEntry> uploaders_;       // the last listing, for a picked one that is unusable
};
