/*
 * Links captures, their uploads and their history rows by the tickets the writer hands out. A
 * ticket exists as soon as a write is queued, while the row's id arrives later through written(),
 * so an upload may end before its row is known here. Both tables hold running uploads only and are
 * used on this object's thread, which is why they need no lock.
 */
#include "app/CaptureHistory.h"

#include "upload/HostClients.h"

CaptureHistory::CaptureHistory(std::string historyPath, QObject* parent) : QObject(parent)
{
    // The report is copied and queued to this object's thread, so the writer's thread touches
    // neither the tables nor the signals.
    writer_ = std::make_unique<HistoryWriter>(std::move(historyPath), [this](const HistoryWriter::Written& w) {
        QMetaObject::invokeMethod(
            this, [this, w] { written(w); }, Qt::QueuedConnection);
    });
}

CaptureHistory::~CaptureHistory()
{
    writer_.reset();  // before this object goes: the writer reports to it
}

void CaptureHistory::captureWritten(CaptureNote note)
{
    // The path and the upload flag are read first, because the note is moved into the writer
    // below.
    const QString file = QString::fromStdString(note.file);
    const bool upload = !note.uploadHost.empty();
    const HistoryWriter::Ticket ticket = writer_->recordCapture(std::move(note));
    if (upload) uploads_.insert(file, ticket);
}

void CaptureHistory::uploadEnded(const QString& file, const UploadResult& result, qint64 milliseconds)
{
    const auto at = uploads_.constFind(file);
    if (at == uploads_.constEnd()) return;  // not recorded as uploading
    // Copied before the erase, which invalidates the iterator.
    const HistoryWriter::Ticket ticket = at.value();
    uploads_.erase(at);
    rows_.remove(ticket);
    writer_->recordUpload(ticket, {result.link.toStdString(), result.thumbnailUrl.toStdString(),
                                   result.deletionUrl.toStdString(), result.errorMessage.toStdString(), milliseconds});
}

void CaptureHistory::uploadAgain(std::int64_t id, const QString& file, const std::string& host)
{
    const HistoryWriter::Ticket ticket = writer_->restartUpload(id, host);
    uploads_.insert(file, ticket);
    // The row exists already, so uploading(id) is true at once, without waiting for the writer's
    // report.
    rows_.insert(ticket, id);
}

bool CaptureHistory::uploading(std::int64_t id) const
{
    for (const HistoryWriter::Ticket ticket : uploads_)
        if (rows_.value(ticket) == id) return true;
    return false;
}

void CaptureHistory::written(const HistoryWriter::Written& w)
{
    // A failed write reports no row: `changed` is not emitted and the tables stay as they are.
    if (!w.problem.empty()) {
        emit problem(QString::fromStdString(w.problem));
        return;
    }
    // A capture's row becomes known while its upload may still run.
    for (const HistoryWriter::Ticket ticket : uploads_)
        if (ticket == w.ticket) rows_.insert(ticket, w.id);
    emit changed(w.id);
}
