// Times opening the history window on a history database, as the tray
// program's menu item does it: from creating the window to the list's first
// paint on screen, and to the previews of every row on screen being in.
// Prints the rows read and the two medians in milliseconds.
//   tw_bench_history_window PATH RUNS
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "history/HistoryRow.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryWindow.h"
#include "ui/HistoryWindowHost.h"

namespace {

struct NoHost : HistoryWindowHost {
    bool copyText(const QString&) override { return false; }
    void uploadAgain(const HistoryRow&) override {}
    bool uploadUnderWay(std::int64_t) const override { return false; }
};

// Notes the first paint of the list's viewport.
struct FirstPaint : QObject {
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// True when every row on screen shows its preview (or the placeholder).
bool previewsIn(HistoryWindow& window)
{
    QTreeView* list = window.list;
    const int top = list->indexAt(QPoint(1, 1)).row();
    int bottom = list->indexAt(QPoint(1, list->viewport()->height() - 2)).row();
    if (bottom < 0) bottom = window.rows().rowCount() - 1;
    for (int r = std::max(top, 0); r <= bottom; ++r)
        if (!window.rows().data(window.rows().index(r, 0), Qt::DecorationRole).isValid()) return false;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PATH RUNS\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const std::string path = argv[1];
    const int runs = std::atoi(argv[2]);
    NoHost host;
    std::vector<double> painted, previewed;
    int shown = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        HistoryWindow window(host, path);
        FirstPaint paint;
        window.list->viewport()->installEventFilter(&paint);
        window.showInFront();
        while (!paint.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The paint has run once the filter has passed it on.
        QApplication::processEvents();
        painted.push_back(double(clock.nsecsElapsed()) / 1e6);
        shown = window.rows().rowCount();
        while (!previewsIn(window)) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        previewed.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("%d %.1f %.1f\n", shown, median(painted), median(previewed));
    return 0;
}
