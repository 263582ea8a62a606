#pragma once
// The tray program's side of the history: each capture is recorded when its
// file is written and its upload's result when the upload ends, by a writer
// thread (HistoryWriter.h), so that a database another process holds locked
// never holds up the GUI thread; the result still lands on its capture's row.
// Tells `changed` once a write is in and `problem` when one failed; both on
// this object's thread.

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "history/HistoryWriter.h"

struct UploadResult;

class CaptureHistory : public QObject {
    Q_OBJECT
public:
    explicit CaptureHistory(std::string historyPath, QObject* parent = nullptr);
    // Writes what is still queued.
    ~CaptureHistory() override;

    // The capture's file `note.file` is written; with an upload host its
    // upload follows, and its end is told by uploadEnded with the same path.
    void captureWritten(CaptureNote note);
    void uploadEnded(const QString& file, const UploadResult& result, qint64 milliseconds);
    // Capture `id`, whose file is `file`, is uploaded again to `host`.
    void uploadAgain(std::int64_t id, const QString& file, const std::string& host);
    // While an upload of the file or of capture `id` is under way here.
    bool uploading(const QString& file) const { return uploads_.contains(file); }
    bool uploading(std::int64_t id) const;

signals:
    void changed(qint64 id);
    void problem(const QString& text);

private:
    void written(const HistoryWriter::Written& w);

    QHash<QString, HistoryWriter::Ticket> uploads_;  // under way, by file
    QHash<HistoryWriter::Ticket, qint64> rows_;      // their rows, once known
    std::unique_ptr<HistoryWriter> writer_;
};
