#pragma once
// What the history window asks of the program that shows it.
#include <QString>
#include <cstdint>

struct HistoryRow;

class HistoryWindowHost {
public:
    virtual ~HistoryWindowHost() = default;
    // Puts `text` on the clipboard; false when that is not confirmed.
    virtual bool copyText(const QString& text) = 0;
    // Sends the capture's file to the upload queue again, its row marked as
    // under way; the result reaches the row and the user as any upload's.
    // Raises std::runtime_error saying why when it cannot.
    virtual void uploadAgain(const HistoryRow& capture) = 0;
    // True while this program is uploading the capture.
    virtual bool uploadUnderWay(std::int64_t id) const = 0;
};
