#pragma once
// How the history command prints a row: one line for people (id, local
// time, file, link or the upload's state), or one JSON object a line with
// every field for scripts. File names, links and error texts come from
// outside and may hold any byte: the line escapes control characters (see
// PrintableText.h), the JSON is always valid UTF-8 JSON.

#include <string>

#include "history/HistoryRow.h"

// "12  2026-03-11 14:05:09  /home/u/Tarnwick/a.jpg  https://host/x"
std::string historyLine(const HistoryRow& row);
// {"id":12,"time":"2026-03-11T13:05:09.042Z","file":...} without a line end.
std::string historyJson(const HistoryRow& row);
// A JSON string literal of `text`; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);
