#pragma once
// The two moments a capture enters the history, as the tray program and the
// one-shot command both record them: its file has been written, and its
// upload has ended. Each opens the database for that one write, so that no
// process holds it between captures and a database repaired or removed
// meanwhile is picked up at the next one. Both raise HistoryError; the
// caller tells historyProblemText and carries on.

#include <cstdint>
#include <exception>
#include <string>

#include "history/HistoryRow.h"

struct CaptureNote {
    std::string file;        // the written file
    std::string trigger;     // "hotkey" or "command"
    std::string area;        // "screen", "window" or "region"
    std::string uploadHost;  // empty: no upload follows
    int keepDays = 0;        // older rows are deleted first; 0: none
};

// Adds the capture (its format, size and dimensions read from the file),
// its upload marked as not finished when one follows; returns its id.
std::int64_t recordCapture(const std::string& historyPath, const CaptureNote& note);
// Writes what the upload of capture `id` brought.
void recordUpload(const std::string& historyPath, std::int64_t id, const UploadOutcome& outcome);

// "The history could not be written: <why>." for any failure of the two.
std::string historyProblemText(const std::exception& e);
