// The history window without a display server: its list read a page at a
// time, kept up to date as captures are recorded; previews made from the
// files (a placeholder for one that cannot be read); and its actions, with a
// stand-in opener that records what it is given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

#include "history/HistoryStore.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/StandInOpener.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryWindow.h"
#include "ui/HistoryWindowHost.h"
#include "ui/PreviewCache.h"

namespace {

// Runs the event loop until the condition holds or the time is up, so that queued signals and
// timers get their turn. The condition is asked once more at the end, so it must bear repeated
// calls. One that is always false turns this into a plain wait of `ms` milliseconds.
bool serveUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// All rows carry the same time, so the newest-first order expected in these tests rests on the
// order in which they were added.
HistoryRow capture(const std::string& file, UploadState state = UploadState::None)
{
    HistoryRow r;
    r.takenAt = 1'700'000'000'000;
    r.file = file;
    r.format = "jpeg";
    r.upload = state;
    if (state != UploadState::None) r.host = "shelf.sxcu";
    return r;
}

// Opens and closes a store of its own, so a model or window under test meets the row as one
// written by somebody else. Without an outcome a pending row stays pending.
std::int64_t addRow(const std::string& path, const HistoryRow& row, const UploadOutcome* outcome = nullptr)
{
    HistoryStore store(path);
    const std::int64_t id = store.add(row);
    if (outcome) store.finishUpload(id, *outcome);
    return id;
}

}  // namespace

TEST(HistoryListModel, ReadsAPageAtATimeNewestFirst)
{
    struct Case {
        int rows;
        std::vector<int> shownAfterEachFetch;  // the first entry: as opened
    };
    // A page is 100 rows: 250 rows show as 100, 200 and 250, and one more fetch adds nothing. The
    // case of exactly 100 covers a full page with nothing after it.
    const Case cases[] = {{0, {0}}, {3, {3}}, {100, {100, 100}}, {250, {100, 200, 250, 250}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ScratchFolder dir;
        const std::string path = dir / "history.sqlite3";
        {
            HistoryStore store(path);
            for (int i = 0; i < c.rows; ++i) store.add(capture("/" + std::to_string(i) + ".jpg"));
        }
        // Declared before the model that is handed it, so that it is also destroyed after it.
        PreviewCache previews(QSize(32, 18));
        HistoryListModel model(path, previews);
        for (size_t f = 0; f < c.shownAfterEachFetch.size(); ++f) {
            if (f > 0) model.fetchMore({});
            EXPECT_EQ(model.rowCount(), c.shownAfterEachFetch[f]) << "fetch " << f;
        }
        EXPECT_FALSE(model.canFetchMore({}));
        if (c.rows > 0) {
            // File names count up as rows are added, so the top row has the highest number and the
            // bottom row is /0.jpg.
            EXPECT_EQ(model.capture(0)->file, "/" + std::to_string(c.rows - 1) + ".jpg");
            EXPECT_EQ(model.capture(c.rows - 1)->file, "/0.jpg");
        }
    }
}

TEST(HistoryListModel, AMissingHistoryIsEmptyAndADamagedOneSaysSo)
{
    ScratchFolder dir;
    PreviewCache previews(QSize(32, 18));
    const std::string missing = dir / "history.sqlite3";
    HistoryListModel none(missing, previews);
    EXPECT_EQ(none.rowCount(), 0);
    // No history yet is an ordinary state and not a problem to report, unlike the damaged file
    // below.
    EXPECT_EQ(none.problem(), "");
    EXPECT_FALSE(std::filesystem::exists(missing)) << "the window creates no history";

    const std::string damaged = dir / "damaged.sqlite3";
    writeFile(damaged, std::string(4096, 'x'));
    HistoryListModel bad(damaged, previews);
    EXPECT_EQ(bad.rowCount(), 0);
    EXPECT_TRUE(bad.problem().startsWith("The history cannot be read: ")) << bad.problem().toStdString();
    EXPECT_EQ(readFile(damaged), std::string(4096, 'x'));
}

TEST(HistoryListModel, NewCapturesComeOnTopAndChangedRowsAreReadAgain)
{
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    PreviewCache previews(QSize(32, 18));
    HistoryListModel model(path, previews);  // no history yet
    const std::int64_t first = addRow(path, capture("/a.jpg", UploadState::Pending));
    // The file appeared after the model was made, so the model has to look for the database again
    // here and not settle for what it found at the start.
    model.captureChanged(first);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, HistoryListModel::LinkColumn)), "upload not finished");
    EXPECT_EQ(model.data(model.index(0, HistoryListModel::HostColumn)), "shelf.sxcu");

    const std::int64_t second = addRow(path, capture("/b.jpg"));
    const std::int64_t third = addRow(path, capture("/c.jpg"));
    // The second capture was never announced. The model has to read everything newer than its top
    // row, or that one would be missing from the list.
    model.captureChanged(third);  // the one before it comes along
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.capture(0)->id, third);
    EXPECT_EQ(model.capture(1)->id, second);

    // The changed row is now the third, below the two newer ones. It must be updated where it
    // stands, without being added again.
    HistoryStore(path, false).finishUpload(first, {"https://h/f/a", "", "", "", 10});
    model.captureChanged(first);
    EXPECT_EQ(model.data(model.index(2, HistoryListModel::LinkColumn)), "https://h/f/a");
    HistoryStore(path, false).finishUpload(first, {"", "", "", "Socket Error # 10061\nConnection refused.", 10});
    model.captureChanged(first);
    // The line break in the stored error becomes a space, so the message fits on one line of the
    // list.
    EXPECT_EQ(model.data(model.index(2, HistoryListModel::LinkColumn)),
              "upload failed: Socket Error # 10061 Connection refused.");
}

TEST(PreviewCache, MakesScaledPreviewsAndAPlaceholderForWhatCannotBeRead)
{
    ScratchFolder dir;
    QImage wide(640, 320, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(QString::fromStdString(dir / "wide.jpg"), "JPEG"));
    QImage tall(90, 180, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    ASSERT_TRUE(tall.save(QString::fromStdString(dir / "tall.bmp"), "BMP"));
    // Starts with the bytes of a JPEG file but has no picture behind them, so it fails in decoding
    // and not because its type is unknown.
    writeFile(dir / "cut.jpg", "\xff\xd8\xff\xe0 not a picture");
    writeFile(dir / "empty.jpg", "");

    struct Case {
        std::string file;
        QSize size;  // of the preview; none: the placeholder
        QRgb colour = 0;
    };
    // Previews keep their proportions inside 112 by 63. The 640 by 320 picture is limited by its
    // width and becomes 112 by 56; the 90 by 180 one is limited by its height, and half of 63 is
    // cut down to 31.
    const Case cases[] = {
        {"wide.jpg", QSize(112, 56), qRgb(255, 0, 0)},
        {"tall.bmp", QSize(31, 63), qRgb(0, 0, 255)},
        {"cut.jpg", {}},
        {"empty.jpg", {}},
        {"missing.jpg", {}},
    };
    PreviewCache previews(QSize(112, 63));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QString::fromStdString(dir / c.file);
        EXPECT_FALSE(previews.preview(path)) << "made off the GUI thread, never at once";
        std::optional<QImage> image;
        // An empty answer means "not ready yet", while a file that cannot be read does get an
        // answer, the placeholder. Otherwise a caller would wait for it forever. As serveUntil()
        // asks again after success, a finished preview must also be handed out more than once.
        ASSERT_TRUE(serveUntil([&] { return (image = previews.preview(path)).has_value(); }));
        // A default QSize is invalid, which marks the cases that expect the placeholder.
        if (!c.size.isValid()) {
            EXPECT_EQ(*image, previews.placeholder());
            continue;
        }
        EXPECT_EQ(image->size(), c.size);
        const QRgb middle = image->pixel(image->width() / 2, image->height() / 2);
        // JPEG does not keep colours exactly, so the red and blue differences together may reach
        // 39.
        EXPECT_LT(std::abs(qRed(middle) - qRed(c.colour)) + std::abs(qBlue(middle) - qBlue(c.colour)), 40);
    }
}

namespace {

// Stands in for the program around the window: it records what the window asks for and does no
// copying or uploading itself.
struct FakeHost : HistoryWindowHost {
    std::vector<QString> copied;
    std::vector<std::int64_t> uploadedAgain;
    // The one upload said to be running. SQLite numbers rows from 1, so 0 matches none.
    std::int64_t underWay = 0;
    bool copyText(const QString& text) override
    {
        copied.push_back(text);
        return true;
    }
    void uploadAgain(const HistoryRow& capture) override
    {
        // Throws before recording, so a refused capture never shows up in uploadedAgain. The
        // window is expected to catch this and show the text.
        if (capture.file.ends_with("refused.jpg")) throw std::runtime_error("No server is chosen.");
        uploadedAgain.push_back(capture.id);
    }
    bool uploadUnderWay(std::int64_t id) const override { return id == underWay; }
};

class HistoryWindowTest : public testing::Test {
protected:
    // Comes first because the path and the opener are built from it, and members are initialised
    // in the order they are declared.
    ScratchFolder dir;
    std::string path = dir / "history.sqlite3";
    StandInOpener opener{dir.path()};
    std::string opened = opener.record().string();
    FakeHost host;

    // Selects the row of capture `id` in the window.
    static void select(HistoryWindow& w, std::int64_t id)
    {
        // Goes through the rows the model has loaded so far; an id that is not among them leaves
        // the selection as it was.
        for (int r = 0; r < w.rows().rowCount(); ++r)
            if (w.rows().capture(r)->id == id) w.list->setCurrentIndex(w.rows().index(r, 0));
    }
    // Waits for the opener's record, since the click can return before it is written, then deletes
    // it so that the next call sees just the next action. If nothing arrives within three seconds
    // the text is empty and the comparison fails.
    std::string openedNow()
    {
        serveUntil([&] { return !readFile(opened).empty(); }, 3000);
        const std::string text = readFile(opened);
        std::filesystem::remove(opened);
        return text;
    }
};

}  // namespace

TEST_F(HistoryWindowTest, ActionsOpenOnlyWhatMaySafelyBeOpened)
{
    // The space and the # test the file's URL: they must arrive as %20 and %23, as a bare # would
    // cut the path short and start a fragment.
    const std::string file = dir / "a shot #1.jpg";
    writeFile(file, "jpeg");
    // Three deletion links that must not be opened: one with a space in it, one that is not a web
    // address and one that is empty.
    const UploadOutcome done{"https://h/f/1", "", "https://h/del/1?key=a b", "", 10};
    const UploadOutcome strange{"https://h/f/2", "", "javascript:alert(1)", "", 10};
    const UploadOutcome noDeletion{"https://h/f/3", "", "", "", 10};
    const std::int64_t uploaded = addRow(path, capture(file, UploadState::Pending), &done);
    const std::int64_t scripted = addRow(path, capture("/gone.jpg", UploadState::Pending), &strange);
    const std::int64_t plain = addRow(path, capture(file, UploadState::Pending), &noDeletion);
    const std::int64_t local = addRow(path, capture(file));
    const UploadOutcome spaced{"https://h/f/5", "", "https://h/del/5", "", 10};
    // Added last, so it is the newest row and the one the window should select as it opens.
    const std::int64_t good = addRow(path, capture(file, UploadState::Pending), &spaced);

    HistoryWindow w(host, path);
    w.showInFront();
    ASSERT_EQ(w.rows().rowCount(), 5);
    EXPECT_EQ(w.rows().capture(w.list->currentIndex().row())->id, good) << "the newest is selected";

    select(w, good);
    w.copyLinkButton->click();
    EXPECT_EQ(host.copied, std::vector<QString>{"https://h/f/5"});
    w.openDeletionButton->click();
    EXPECT_EQ(openedNow(), "1|https://h/del/5\n");
    w.openLinkButton->click();
    EXPECT_EQ(openedNow(), "1|https://h/f/5\n");
    w.openFileButton->click();
    EXPECT_EQ(openedNow(), "1|file://" + (dir.path() / "a%20shot%20%231.jpg").string() + "\n");

    struct Refusal {
        std::int64_t id;
        QPushButton* button;
        const char* told;
    };
    const Refusal refusals[] = {
        {uploaded, w.openDeletionButton, "has no deletion link"},  // a space in it
        {scripted, w.openDeletionButton, "has no deletion link"},
        {plain, w.openDeletionButton, "has no deletion link"},
        {local, w.openDeletionButton, "was not uploaded, so it has no deletion link"},
        {scripted, w.openFileButton, "is not there any more"},
    };
    // These buttons stay enabled for rows they cannot serve, so that a click can say why in the
    // status line. Each case has to select its row first, as the buttons act on the current one.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.told);
        select(w, r.id);
        r.button->click();
        EXPECT_TRUE(w.statusLabel->text().contains(QString::fromLatin1(r.told))) << w.statusLabel->text().toStdString();
    }
    // Gives an opener started by mistake time to write its record. The earlier records were
    // removed by openedNow(), so any text found here would come from the refusals.
    serveUntil([] { return false; }, 300);
    EXPECT_EQ(readFile(opened), "") << "nothing was handed to the opener";
    select(w, local);
    EXPECT_FALSE(w.copyLinkButton->isEnabled());
    EXPECT_FALSE(w.openLinkButton->isEnabled());
}

TEST_F(HistoryWindowTest, OnlyAFailedOrUnfinishedUploadIsSentAgain)
{
    const UploadOutcome failed{"", "", "", "Connection refused.", 10};
    const UploadOutcome done{"https://h/f/1", "", "", "", 10};
    const std::int64_t failedId = addRow(path, capture("/f.jpg", UploadState::Pending), &failed);
    const std::int64_t doneId = addRow(path, capture("/d.jpg", UploadState::Pending), &done);
    const std::int64_t unfinished = addRow(path, capture("/u.jpg", UploadState::Pending));
    const std::int64_t running = addRow(path, capture("/r.jpg", UploadState::Pending));
    const std::int64_t refused = addRow(path, capture("/refused.jpg", UploadState::Pending), &failed);
    const std::int64_t never = addRow(path, capture("/n.jpg"));
    // Rows `unfinished` and `running` are both pending in the database; the host's answer alone
    // tells an upload in progress from one that was cut off. Sending the former again would upload
    // it twice.
    host.underWay = running;

    HistoryWindow w(host, path);
    w.showInFront();
    struct Case {
        std::int64_t id;
        bool offered;
    };
    for (const Case c : {Case{failedId, true}, Case{doneId, false}, Case{unfinished, true}, Case{running, false},
                         Case{never, false}}) {
        SCOPED_TRACE(c.id);
        select(w, c.id);
        EXPECT_EQ(w.uploadAgainButton->isEnabled(), c.offered);
        w.uploadAgainButton->click();  // a disabled button does nothing
    }
    // Captures come in the order clicked, and the finished, running and never uploaded ones must
    // be absent.
    EXPECT_EQ(host.uploadedAgain, (std::vector<std::int64_t>{failedId, unfinished}));
    // A failed upload, so the button is offered, but the host refuses it. The exception must end
    // as text in the status line and not escape into Qt's event handling.
    select(w, refused);
    w.uploadAgainButton->click();
    EXPECT_EQ(w.statusLabel->text(), "No server is chosen.");
}

TEST_F(HistoryWindowTest, ScrollingDownReadsTheNextPages)
{
    {
        HistoryStore store(path);
        for (int i = 0; i < 450; ++i) store.add(capture("/" + std::to_string(i) + ".jpg"));
    }
    HistoryWindow w(host, path);
    w.showInFront();
    // Lets the view lay itself out and fetch what it wants on its own before the rows are counted.
    // How many that is depends on the view, so the test asks just for fewer than all.
    serveUntil([] { return false; }, 100);
    const int opened = w.rows().rowCount();
    EXPECT_LT(opened, 450) << "a long history is not read whole to open";
    int shown = opened;
    // From a first page of 100, four more fetches reach 450, so ten rounds leave room for a slow
    // one. Each round waits until the count passes the previous one, or for a second at most.
    for (int i = 0; i < 10 && shown < 450; ++i) {
        w.list->scrollToBottom();
        serveUntil([&] { return w.rows().rowCount() > shown; }, 1000);
        shown = w.rows().rowCount();
    }
    EXPECT_EQ(shown, 450);
    EXPECT_EQ(w.rows().capture(449)->file, "/0.jpg");
}
