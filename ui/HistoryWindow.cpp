/*
 * Builds the history window and carries out its actions on the current row of the list. Each
 * action asks selected() for the capture, checks that the row has what it needs, then works
 * through host_ or startOpening() and puts the outcome in the status label with tell().
 * updateButtons() runs again whenever the current row, the model or an upload changes, so the
 * buttons follow the row. Process ids of started openers wait in openers_, and reaper_ ticks only
 * while that list has entries.
 */
#include "ui/HistoryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>
#include <sys/stat.h>

#include "common/DesktopOpener.h"
#include "history/HistoryRow.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryWindowHost.h"
#include "ui/PreviewCache.h"

namespace {

// Serves as both the cache's bounds and the list's icon size. Proportions are kept, so a 1024 by
// 768 picture becomes 84 by 63.
constexpr QSize kPreviewBounds(112, 63);  // a 16:9 screen at about 1/17

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

bool isRegularFile(const std::string& path)
{
    // Follows symbolic links, so a link to a regular file counts; a folder or a missing path does
    // not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QString captureName(const HistoryRow& row)
{
    return QStringLiteral("capture %1").arg(row.id);
}

}  // namespace

HistoryWindow::HistoryWindow(HistoryWindowHost& host, std::string historyPath, QWidget* parent)
    : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("History"));
    resize(860, 520);

    // Made before the model, which takes a reference to it. At 4 bytes a pixel a full preview
    // takes 112 * 63 * 4 = 28224 bytes, so 500 of them stay near 14 MB.
    previews_ = new PreviewCache(kPreviewBounds, 500, this);
    model_ = new HistoryListModel(std::move(historyPath), *previews_, this);

    list = new QTreeView(this);
    list->setObjectName(QStringLiteral("historyList"));
    list->setAccessibleName(QStringLiteral("History"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);  // a long list is laid out without measuring every row
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(kPreviewBounds);
    // Has to come before the column widths, as the header has no columns without a model, and
    // before selectionModel() is connected below, as setting a model replaces the selection model.
    list->setModel(model_);
    QHeaderView* header = list->header();
    // The link column is the last one and takes the width left over, so it gets no width of its
    // own.
    header->setStretchLastSection(true);
    const QFontMetrics metrics = list->fontMetrics();
    list->setColumnWidth(HistoryListModel::PictureColumn, kPreviewBounds.width() + 16);
    list->setColumnWidth(HistoryListModel::TimeColumn,
                         metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    list->setColumnWidth(HistoryListModel::HostColumn, metrics.horizontalAdvance(QLatin1Char('m')) * 16);

    copyLinkButton = button(QStringLiteral("&Copy link"), "copyLinkButton", this);
    openLinkButton = button(QStringLiteral("Open &link"), "openLinkButton", this);
    openFileButton = button(QStringLiteral("Open &file"), "openFileButton", this);
    openDeletionButton = button(QStringLiteral("Open &deletion link"), "openDeletionButton", this);
    uploadAgainButton = button(QStringLiteral("&Upload again"), "uploadAgainButton", this);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("historyStatus"));
    statusLabel->setTextFormat(Qt::PlainText);  // file names and errors come from outside

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {copyLinkButton, openLinkButton, openFileButton, openDeletionButton, uploadAgainButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    layout->addWidget(statusLabel);

    connect(copyLinkButton, &QPushButton::clicked, this, &HistoryWindow::copyLink);
    connect(openLinkButton, &QPushButton::clicked, this, &HistoryWindow::openLink);
    connect(openFileButton, &QPushButton::clicked, this, &HistoryWindow::openFile);
    connect(openDeletionButton, &QPushButton::clicked, this, &HistoryWindow::openDeletionLink);
    connect(uploadAgainButton, &QPushButton::clicked, this, &HistoryWindow::uploadAgain);
    // The shortcut does not pass through the button, so it also fires while the button is
    // disabled; copyLink() checks the row itself.
    connect(new QShortcut(QKeySequence::Copy, list), &QShortcut::activated, this, &HistoryWindow::copyLink);
    connect(list, &QTreeView::activated, this, [this] {
        const HistoryRow* row = selected();
        if (row && openableLink(row->link))
            openLink();
        else
            openFile();
    });
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryWindow::updateButtons);
    // A reset clears the current row without currentRowChanged, so the buttons would otherwise
    // keep the state of a row that is gone.
    connect(model_, &HistoryListModel::modelReset, this, &HistoryWindow::updateButtons);
    connect(model_, &HistoryListModel::dataChanged, this, &HistoryWindow::updateButtons);
    connect(model_, &HistoryListModel::problemChanged, this, &HistoryWindow::tell);

    // Openers hand their target over and end; they are reaped here so the
    // window never waits for one.
    reaper_ = new QTimer(this);
    // Not started here: startOpening() starts it and reapOpeners() stops it once no opener is
    // left.
    reaper_->setInterval(250);
    connect(reaper_, &QTimer::timeout, this, &HistoryWindow::reapOpeners);
    updateButtons();
    // A problem met before problemChanged was connected would otherwise stay untold.
    tell(model_->problem());
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::showInFront()
{
    // A window already on screen keeps its rows, selection and scroll position; only a hidden one
    // starts afresh.
    if (!isVisible()) {
        model_->reload();
        // Also clears the message of the last action, since the problem text is empty when the
        // history could be read.
        tell(model_->problem());
        if (model_->rowCount() > 0) list->setCurrentIndex(model_->index(0, 0));
        list->scrollToTop();
    }
    // A minimized window counts as visible: it must be brought back too.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    list->setFocus();
}

void HistoryWindow::captureChanged(qint64 id)
{
    model_->captureChanged(id);
    // Needed besides the model's signals: whether a pending capture may be sent again also depends
    // on host_.uploadUnderWay(), which can change on its own.
    updateButtons();
}

const HistoryRow* HistoryWindow::selected() const
{
    // With no current row the index is invalid and its row is -1, for which the model returns
    // null. The pointer should not be kept across a call that can change the model.
    return model_->capture(list->currentIndex().row());
}

void HistoryWindow::updateButtons()
{
    const HistoryRow* row = selected();
    const bool uploaded = row && row->upload == UploadState::Done;
    copyLinkButton->setEnabled(uploaded && !row->link.empty());
    openLinkButton->setEnabled(uploaded && openableLink(row->link));
    openFileButton->setEnabled(row);
    openDeletionButton->setEnabled(row);  // says so when there is none
    // A pending capture that the host is not uploading was left unfinished and may be sent again;
    // one under way would be sent twice.
    uploadAgainButton->setEnabled(row && (row->upload == UploadState::Failed ||
                                          (row->upload == UploadState::Pending && !host_.uploadUnderWay(row->id))));
}

void HistoryWindow::tell(const QString& text)
{
    statusLabel->setText(text);
}

void HistoryWindow::copyLink()
{
    const HistoryRow* row = selected();
    if (!row || row->link.empty()) return;
    const QString link = QString::fromStdString(row->link);
    tell(host_.copyText(link) ? QStringLiteral("Copied the link of %1.").arg(captureName(*row))
                              : QStringLiteral("The link could not be put on the clipboard."));
}

void HistoryWindow::openLink()
{
    const HistoryRow* row = selected();
    if (!row) return;
    if (!openableLink(row->link)) {
        tell(QStringLiteral("The upload of %1 has no link to open.").arg(captureName(*row)));
        return;
    }
    startOpening(row->link, QStringLiteral("the link of %1").arg(captureName(*row)));
}

void HistoryWindow::openFile()
{
    const HistoryRow* row = selected();
    if (!row) return;
    // The empty test comes first because front() needs at least one character. A relative path is
    // refused, as it would depend on the current folder.
    if (row->file.empty() || row->file.front() != '/' || !isRegularFile(row->file)) {
        tell(QStringLiteral("The file %1 is not there any more.").arg(QString::fromStdString(row->file)));
        return;
    }
    startOpening(fileUrl(row->file), QStringLiteral("the file of %1").arg(captureName(*row)));
}

void HistoryWindow::openDeletionLink()
{
    const HistoryRow* row = selected();
    if (!row) return;
    // Anything but an http(s) link is treated as none.
    if (!openableLink(row->deletion)) {
        tell(row->upload == UploadState::None
                 ? QStringLiteral("%1 was not uploaded, so it has no deletion link.").arg(captureName(*row))
                 : QStringLiteral("The upload of %1 has no deletion link.").arg(captureName(*row)));
        return;
    }
    startOpening(row->deletion, QStringLiteral("the deletion link of %1").arg(captureName(*row)));
}

void HistoryWindow::uploadAgain()
{
    const HistoryRow* row = selected();
    if (!row) return;
    // Copied because the host marks the row as under way, which can make the model read it again
    // and leave the pointer dangling.
    const HistoryRow capture = *row;
    try {
        host_.uploadAgain(capture);
        tell(QStringLiteral("Uploading %1 again.").arg(captureName(capture)));
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
    updateButtons();
}

void HistoryWindow::startOpening(const std::string& target, const QString& what)
{
    pid_t pid = 0;
    // A reason means nothing was started, so there is no process id to keep.
    if (const std::string why = startOpener(target, pid); !why.empty()) {
        tell(QString::fromStdString(why));
        return;
    }
    openers_.push_back(pid);
    reaper_->start();
    // Named, not shown: a deletion link lets anyone who sees it delete.
    tell(QStringLiteral("Opened %1.").arg(what));
}

void HistoryWindow::reapOpeners()
{
    // No step in the loop head: erase() already returns the next entry, and stepping again would
    // skip one.
    for (auto it = openers_.begin(); it != openers_.end();) {
        std::string why;
        if (!openerEnded(*it, why)) {
            ++it;
            continue;
        }
        // An opener that ended without a reason leaves the "Opened" message standing; a failure
        // replaces it.
        if (!why.empty()) tell(QString::fromStdString(why));
        it = openers_.erase(it);
    }
    if (openers_.empty()) reaper_->stop();
}
