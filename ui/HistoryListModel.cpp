/*
 * Feeds a table view with history rows, loaded a page at a time as the view asks for more. The
 * loaded rows stay in falling id order: fetchMore() appends older ones, while captureChanged()
 * prepends newer ones or updates a single row. Both read through readHistory(), which opens the
 * store for that one read and turns an exception into the problem text. Pictures come from a
 * preview cache that signals when one is ready.
 */
#include "ui/HistoryListModel.h"

#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <limits>
#include <optional>
#include <unistd.h>

#include "history/HistoryStore.h"
#include "ui/PreviewCache.h"

HistoryListModel::HistoryListModel(std::string historyPath, PreviewCache& previews, QObject* parent)
    : QAbstractTableModel(parent), path_(std::move(historyPath)), previews_(previews)
{
    connect(&previews_, &PreviewCache::previewReady, this, &HistoryListModel::previewMade);
    reload();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryListModel::linkText(const HistoryRow& row)
{
    switch (row.upload) {
        case UploadState::None:
            return QStringLiteral("not uploaded");
        case UploadState::Pending:
            return QStringLiteral("upload not finished");
        case UploadState::Failed:
            // One line in the list, however the host's error text is broken.
            return QStringLiteral("upload failed: ") + QString::fromStdString(row.error).simplified();
        case UploadState::Done:
            break;
    }
    return row.link.empty() ? QStringLiteral("uploaded, no link") : QString::fromStdString(row.link);
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    const HistoryRow* row = capture(index.row());
    if (!row || index.column() < 0 || index.column() >= ColumnCount) return {};
    const QString file = QString::fromStdString(row->file);
    switch (role) {
        case Qt::DecorationRole:
            if (index.column() != PictureColumn) return {};
            // Asked for painted rows only: previews are made for what is seen.
            if (auto image = previews_.preview(file)) return *image;
            // The cell stays blank until previewMade() reports it changed and the view asks again.
            return {};
        case Qt::SizeHintRole:
            // Taken from the cache's bounds, not from the image, so a row keeps its height when
            // its preview arrives.
            return index.column() == PictureColumn ? QVariant(previews_.bounds() + QSize(8, 6)) : QVariant();
        case Qt::ToolTipRole:
            return file;
        case Qt::DisplayRole:
            break;
        default:
            return {};
    }
    switch (index.column()) {
        case TimeColumn:
            return QDateTime::fromMSecsSinceEpoch(row->takenAt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case HostColumn:
            return QString::fromStdString(row->host);
        case LinkColumn:
            return linkText(*row);
        default:
            return {};
    }
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case PictureColumn:
            return QStringLiteral("Picture");
        case TimeColumn:
            return QStringLiteral("Time");
        case HostColumn:
            return QStringLiteral("Host");
        case LinkColumn:
            return QStringLiteral("Link");
        default:
            return {};
    }
}

bool HistoryListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_;
}

void HistoryListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) return;
    // The last loaded id marks where the next page starts, so rows prepended meanwhile do not
    // shift it. An empty list starts from the largest id.
    const std::int64_t before = rows_.empty() ? std::numeric_limits<std::int64_t>::max() : rows_.back().id;
    std::vector<HistoryRow> page;
    if (!readHistory([&](const HistoryStore& store) { page = store.olderThan(before, kPageRows); })) {
        atEnd_ = true;  // no use asking again at every scroll
        return;
    }
    // A short page is the last one. When the rows fill their pages exactly, one more read comes
    // back empty and ends it here.
    if (page.size() < size_t(kPageRows)) atEnd_ = true;
    if (page.empty()) return;
    // Qt wants the inclusive range before the insert: 50 rows and a page of 20 announce 50 to 69.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

// The pointer goes into rows_, so it must not be kept across a load, a removal or a reload.
const HistoryRow* HistoryListModel::capture(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
}

void HistoryListModel::reload()
{
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    endResetModel();
    // Cleared here because readHistory() leaves the old text standing when the file is missing.
    setProblem({});
    fetchMore({});
}

void HistoryListModel::captureChanged(std::int64_t id)
{
    if (rows_.empty()) {
        // An earlier empty or failed read may have set this, and fetchMore() would then return at
        // once.
        atEnd_ = false;
        fetchMore({});
        return;
    }
    // Asks for what lies above the top id, not just for this id, so captures that were not
    // announced are picked up too.
    if (id > rows_.front().id) {
        std::vector<HistoryRow> newer;
        if (!readHistory([&](const HistoryStore& store) { newer = store.newerThan(rows_.front().id); })) return;
        if (newer.empty()) return;
        beginInsertRows({}, 0, int(newer.size()) - 1);
        rows_.insert(rows_.begin(), std::make_move_iterator(newer.begin()), std::make_move_iterator(newer.end()));
        endInsertRows();
        return;
    }
    // Newest first: the ids fall down the list.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), id,
                                     [](const HistoryRow& r, std::int64_t wanted) { return r.id > wanted; });
    // With ids 9, 7 and 4 loaded, 5 stops at 4 and is ignored. An id below 4 reaches the end; if
    // it exists, a later page brings it.
    if (at == rows_.end() || at->id != id) return;
    std::optional<HistoryRow> now;
    if (!readHistory([&](const HistoryStore& store) { now = store.find(id); })) return;
    const int row = int(at - rows_.begin());
    // The row is no longer in the store, so it leaves the list too.
    if (!now) {
        beginRemoveRows({}, row, row);
        rows_.erase(at);
        endRemoveRows();
        return;
    }
    *at = std::move(*now);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool HistoryListModel::readHistory(const std::function<void(const HistoryStore&)>& read)
{
    // No history yet is an empty list; this window creates nothing.
    if (::access(path_.c_str(), F_OK) != 0) return false;
    try {
        const HistoryStore store(path_, false);
        read(store);
        setProblem({});
        return true;
    } catch (const std::exception& e) {
        setProblem(QStringLiteral("The history cannot be read: %1").arg(QString::fromStdString(e.what())));
        return false;
    }
}

void HistoryListModel::setProblem(const QString& text)
{
    // Successful reads clear the problem each time; listeners hear only of real changes.
    if (text == problem_) return;
    problem_ = text;
    emit problemChanged(problem_);
}

void HistoryListModel::previewMade(const QString& path)
{
    const std::string file = path.toStdString();
    // No stop at the first match, as several rows may name the same file.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].file == file) emit dataChanged(index(int(i), PictureColumn), index(int(i), PictureColumn));
}
