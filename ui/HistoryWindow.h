#pragma once
// The history window: past captures newest first with a preview, the time,
// the host and the link, and what can be done with the selected one: copy
// or open its link, open its file, open its upload's deletion link, upload
// it again when its upload failed or never finished. Links and files go to
// the desktop's opener without a shell and only as DesktopOpener.h allows;
// the window never waits for the opener. One window: showing it again
// brings it to the front.

#include <QWidget>
#include <string>
#include <sys/types.h>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeView;
class HistoryListModel;
class HistoryWindowHost;
class PreviewCache;
struct HistoryRow;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(HistoryWindowHost& host, std::string historyPath, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    QTreeView* list;
    QPushButton *copyLinkButton, *openLinkButton, *openFileButton, *openDeletionButton, *uploadAgainButton;
    QLabel* statusLabel;  // the last action's result, or why the history cannot be read
    HistoryListModel& rows() { return *model_; }

    // Shows the window in front; a window that was hidden reads the history
    // again, newest first, the newest capture selected.
    void showInFront();
    // Capture `id` was recorded or changed.
    void captureChanged(qint64 id);

    // The actions, on the selected capture.
    void copyLink();
    void openLink();
    void openFile();
    void openDeletionLink();
    void uploadAgain();

private:
    const HistoryRow* selected() const;
    void updateButtons();
    void tell(const QString& text);
    // Starts the opener on `target` (`what` names it to the user); its
    // failure is told when it ends.
    void startOpening(const std::string& target, const QString& what);
    void reapOpeners();

    HistoryWindowHost& host_;
    PreviewCache* previews_;
    HistoryListModel* model_;
    std::vector<pid_t> openers_;  // started and not ended yet
    QTimer* reaper_;
};
