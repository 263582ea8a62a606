#pragma once
// The rows of the history window: captures newest first, read from the
// history database a page at a time as the list is scrolled down (a long
// history opens as fast as a short one), with a preview, the time, the host
// and the link (or what became of the upload). The database is opened for
// each read and never created here: no history yet is an empty list. A
// history that cannot be read is an empty list and a problem text.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "history/HistoryRow.h"

class HistoryStore;
class PreviewCache;

class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PictureColumn, TimeColumn, HostColumn, LinkColumn, ColumnCount };
    static constexpr int kPageRows = 100;

    // Reads `historyPath`; the previews come from `previews`, which must
    // outlive the model.
    HistoryListModel(std::string historyPath, PreviewCache& previews, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The capture shown in `row`; null outside the list.
    const HistoryRow* capture(int row) const;
    // Forgets every row and reads the first page again.
    void reload();
    // Capture `id` was added or changed: its row is read again if shown, and
    // captures newer than the newest shown are added on top.
    void captureChanged(std::int64_t id);
    // Why the history could not be read, empty when it could.
    const QString& problem() const { return problem_; }

    // What the link column says for a capture.
    static QString linkText(const HistoryRow& row);

signals:
    void problemChanged(const QString& text);

private:
    // Runs a read on a freshly opened database; false (and the problem
    // told) when it could not be read.
    bool readHistory(const std::function<void(const HistoryStore&)>& read);
    void setProblem(const QString& text);
    void previewMade(const QString& path);

    std::string path_;
    PreviewCache& previews_;
    std::vector<HistoryRow> rows_;
    bool atEnd_ = false;  // the oldest capture is shown
    QString problem_;
};
