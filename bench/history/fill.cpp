// Fills a history database with N captures, every third one uploaded with
// its links, one in ten failed, the newest one still under way.
//   tw_bench_history_fill PATH N [FOLDER]
// Capture i's file is FOLDER/i.jpg (a made-up folder without FOLDER).
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>

#include "history/HistoryStore.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PATH N [FOLDER]\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[2]);
    const std::string folder = argc == 4 ? argv[3] : "/home/user/Pictures/Tarnwick";
    HistoryStore store(argv[1]);
    const std::int64_t start = 1'700'000'000'000;
    for (int i = 0; i < n; ++i) {
        HistoryRow row;
        row.takenAt = start + std::int64_t(i) * 60'000;
        row.file = folder + "/" + std::to_string(i) + ".jpg";
        row.format = "jpeg";
        row.bytes = 180'000 + i;
        row.width = 1920;
        row.height = 1080;
        row.trigger = i % 2 ? "hotkey" : "command";
        row.area = "screen";
        const bool uploaded = i % 3 == 0 || i == n - 1;
        if (uploaded) {
            row.upload = UploadState::Pending;
            row.host = "shelf.sxcu";
        }
        const std::int64_t id = store.add(row);
        if (!uploaded || i == n - 1) continue;
        const std::string key = std::to_string(i);
        if (i % 10 == 0)
            store.finishUpload(id, {"", "", "", "The host answered with status 500.", 40});
        else
            store.finishUpload(
                id, {"https://shelf.example.test/f/" + key + ".jpg", "https://shelf.example.test/t/" + key + ".jpg",
                     "https://shelf.example.test/api/delete/" + key, "", 250});
    }
    return 0;
}
