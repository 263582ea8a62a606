/*
 * Runs history writes as queued jobs on one thread. The public methods only wrap their arguments
 * in a job and enqueue it; run takes jobs in order, and write turns each outcome into a Written
 * report. The mutex guards jobs_ and stopping_ alone: rows_ is touched only inside jobs, and
 * lastTicket_ only by the public methods, which therefore must not be called from several threads
 * at once.
 */
#include "history/HistoryWriter.h"

#include "history/HistoryStore.h"

HistoryWriter::HistoryWriter(std::string historyPath, std::function<void(const Written&)> written)
    : path_(std::move(historyPath)), written_(std::move(written)), thread_([this] { run(); })
{
}

HistoryWriter::~HistoryWriter()
{
    {
        // Set under the lock, so the change cannot fall between the thread's check and its sleep
        // and be missed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

HistoryWriter::Ticket HistoryWriter::recordCapture(CaptureNote note)
{
    const Ticket ticket = ++lastTicket_;
    enqueue([this, ticket, note = std::move(note)] {
        // The right side is evaluated first, so a recording that throws leaves no entry in rows_,
        // which recordUpload relies on.
        write(ticket, [&] { return rows_[ticket] = ::recordCapture(path_, note); });
    });
    return ticket;
}

void HistoryWriter::recordUpload(Ticket capture, UploadOutcome outcome)
{
    enqueue([this, capture, outcome = std::move(outcome)] {
        const auto row = rows_.find(capture);
        if (row == rows_.end()) return;  // its capture was not recorded: told then
        const std::int64_t id = row->second;
        // A ticket takes one result: a second one finds no row and is dropped.
        rows_.erase(row);
        write(capture, [&] {
            ::recordUpload(path_, id, outcome);
            return id;
        });
    });
}

HistoryWriter::Ticket HistoryWriter::restartUpload(std::int64_t id, std::string host)
{
    const Ticket ticket = ++lastTicket_;
    enqueue([this, ticket, id, host = std::move(host)] {
        write(ticket, [&] {
            HistoryStore(path_, false).restartUpload(id, host);
            return rows_[ticket] = id;
        });
    });
    return ticket;
}

void HistoryWriter::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void HistoryWriter::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything is written
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so callers can queue more while the database is waited
        // for.
        job();
    }
}

void HistoryWriter::write(Ticket ticket, const std::function<std::int64_t()>& body)
{
    Written w;
    w.ticket = ticket;
    try {
        w.id = body();
    } catch (const std::exception& e) {
        w.problem = historyProblemText(e);
    }
    // Outside the try, so the callback must not throw: nothing on this thread would catch it.
    if (written_) written_(w);
}
