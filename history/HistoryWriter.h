#pragma once
// Writes a program's history on a thread of its own, in the order it was
// asked to, so that a database locked by another process (a writer may wait
// for it up to kHistoryBusyMilliseconds) never holds up the caller. A
// capture is known by the ticket its recording returns at once; its upload
// result, queued with that ticket, is written after it and lands on the row
// it was given. Each write's end is reported through `written`, on the
// writer's thread: the row's id, or why the history could not be written
// (historyProblemText).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "history/HistoryRecording.h"

class HistoryWriter {
public:
    using Ticket = std::uint64_t;
    struct Written {
        Ticket ticket = 0;
        std::int64_t id = 0;  // 0 when the capture has no row
        std::string problem;  // empty when written
    };

    HistoryWriter(std::string historyPath, std::function<void(const Written&)> written);
    // Writes what is still queued (a capture's row is not dropped at exit),
    // then ends the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Each returns at once.
    Ticket recordCapture(CaptureNote note);
    void recordUpload(Ticket capture, UploadOutcome outcome);
    // Capture `id` is uploaded again to `host`; its result is queued with
    // the returned ticket.
    Ticket restartUpload(std::int64_t id, std::string host);

private:
    void enqueue(std::function<void()> job);
    void run();
    // Runs one write for `ticket`, reporting its id or its failure.
    void write(Ticket ticket, const std::function<std::int64_t()>& body);

    std::string path_;
    std::function<void(const Written&)> written_;
    std::map<Ticket, std::int64_t> rows_;  // the writer's own: each ticket's row
    Ticket lastTicket_ = 0;                // the caller's own

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest is set up
};
