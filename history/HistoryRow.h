#pragma once
// One capture as the history keeps it: what was written, how it was taken,
// and what became of its upload. A plain value; HistoryStore reads and
// writes it.

#include <cstdint>
#include <string>

// Where an upload stands. Pending is written before the upload starts, so
// a program that dies during it leaves a row that says so.
enum class UploadState { None, Pending, Done, Failed };

struct HistoryRow {
    std::int64_t id = 0;       // given by the store
    std::int64_t takenAt = 0;  // milliseconds since the epoch, UTC
    std::string file;          // full path as written
    std::string format;        // "jpeg" or "bmp"
    std::int64_t bytes = 0;
    int width = 0, height = 0;
    std::string trigger;  // "hotkey" or "command"
    std::string area;     // "screen", "window" or "region"

    UploadState upload = UploadState::None;
    std::string host;  // the built-in host's address or the uploader's name
    std::string link, thumbnail, deletion;
    std::string error;  // as the user was shown it (tokens already masked)
    std::int64_t uploadMilliseconds = 0;
};

// What an upload brought back, for HistoryStore::finishUpload.
struct UploadOutcome {
    std::string link, thumbnail, deletion;
    std::string error;  // empty when the upload succeeded
    std::int64_t milliseconds = 0;
};

// "", "not finished", "done", "failed": the words the listing shows.
const char* uploadStateName(UploadState state);
