#include "history/HistoryRecording.h"

#include <chrono>

#include "history/HistoryStore.h"
#include "history/PictureFacts.h"

std::int64_t recordCapture(const std::string& historyPath, const CaptureNote& note)
{
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const PictureFacts facts = readPictureFacts(note.file);
    HistoryRow row;
    row.takenAt = now;
    row.file = note.file;
    row.format = facts.format;
    row.bytes = facts.bytes;
    row.width = facts.width;
    row.height = facts.height;
    row.trigger = note.trigger;
    row.area = note.area;
    if (!note.uploadHost.empty()) {
        row.upload = UploadState::Pending;
        row.host = note.uploadHost;
    }
    HistoryStore store(historyPath);
    store.prune(note.keepDays, now);
    return store.add(row);
}

void recordUpload(const std::string& historyPath, std::int64_t id, const UploadOutcome& outcome)
{
    HistoryStore(historyPath, false).finishUpload(id, outcome);
}

std::string historyProblemText(const std::exception& e)
{
    std::string why = e.what();
    if (!why.empty() && why.back() != '.') why += '.';
    return std::string(kHistoryNotWritten) + ": " + why;
}
