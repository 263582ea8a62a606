/*
 * Answers the history commands from the database beside iniPath. runHistoryCommand works out the
 * path once and hands it down; each branch checks that the file exists before it opens a
 * HistoryStore, so a missing database gets its answer without one. Results go to out and refusals
 * through fail to err, while whatever the store throws ends in the one catch.
 */
#include "cli/HistoryCommand.h"

#include <unistd.h>

#include "common/DesktopOpener.h"
#include "common/PrintableText.h"
#include "history/HistoryStore.h"
#include "history/HistoryText.h"

namespace {

// Hands the link to the browser and waits for the opener to end.
std::string openLink(const std::string& link)
{
    pid_t pid = 0;
    // pid is set only when the start succeeded, so a failed start has to return before the wait.
    if (std::string why = startOpener(link, pid); !why.empty()) return why;
    return waitForOpener(pid);
}

int fail(std::FILE* err, const std::string& text)
{
    std::fprintf(err, "tarnwick: %s\n", printableText(text).c_str());
    return 1;
}

int list(const CommandLine& line, const std::string& path, std::FILE* out)
{
    // No database yet is an empty history; listing creates nothing.
    if (::access(path.c_str(), F_OK) != 0) {
        // With --json an empty history prints nothing, so a program reading the rows meets no
        // stray sentence.
        if (!line.json) std::fputs("The history is empty.\n", out);
        return 0;
    }
    const HistoryStore store(path, false);
    const auto rows = store.newest(line.limit);
    if (rows.empty() && !line.json) std::fputs("The history is empty.\n", out);
    for (const HistoryRow& r : rows) std::fprintf(out, "%s\n", (line.json ? historyJson(r) : historyLine(r)).c_str());
    return 0;
}

int openDeletionLink(long long id, const std::string& path, std::FILE* out, std::FILE* err)
{
    if (::access(path.c_str(), F_OK) != 0) return fail(err, "The history holds no capture " + std::to_string(id) + ".");
    const auto row = HistoryStore(path, false).find(id);
    if (!row) return fail(err, "The history holds no capture " + std::to_string(id) + ".");
    if (row->deletion.empty() || !openableLink(row->deletion))
        return fail(err, "The upload of capture " + std::to_string(id) + " has no deletion link.");
    // openLink returns after the opener has ended, so the line below is printed only for exit
    // status 0. The row itself stays in the history.
    if (const std::string why = openLink(row->deletion); !why.empty()) return fail(err, why);
    std::fprintf(out, "Opened the deletion link of capture %lld: %s\n", id, printableText(row->deletion).c_str());
    return 0;
}

}  // namespace

int runHistoryCommand(const CommandLine& line, const std::string& iniPath, std::FILE* out, std::FILE* err)
{
    const std::string path = historyPathBeside(iniPath);
    try {
        switch (line.command) {
            case Command::HistoryClear: {
                if (::access(path.c_str(), F_OK) != 0) return 0;
                const std::int64_t n = HistoryStore(path, false).clear();
                std::fprintf(out, "Deleted %lld rows from the history.\n", static_cast<long long>(n));
                return 0;
            }
            case Command::HistoryDelete:
                return openDeletionLink(line.historyId, path, out, err);
            // Command::History arrives here, as would any command without a case above.
            default:
                return list(line, path, out);
        }
    } catch (const std::exception& e) {
        return fail(err, "The history " + path + " cannot be used: " + e.what());
    }
}
