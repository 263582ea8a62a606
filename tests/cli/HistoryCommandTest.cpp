// The history commands on a database of known rows: the listing in both
// forms, clearing, and opening a deletion link through a stand-in opener.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "cli/HistoryCommand.h"
#include "history/HistoryStore.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/StandInOpener.h"

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

class HistoryCommandTest : public testing::Test {
protected:
    // Declared first because the members below are initialised from it, in declaration order.
    ScratchFolder dir;
    std::string ini = dir / "config.ini";
    StandInOpener opener{dir.path()};
    std::string opened = opener.record().string();

    // A parse error is recorded with EXPECT, not ASSERT, because ASSERT needs a function that
    // returns void. The command therefore still runs after a failed parse.
    Outcome run(const std::vector<std::string>& args)
    {
        const ParsedCommandLine p = parseCommandLine(args);
        EXPECT_TRUE(p.ok) << p.error;
        char *outText = nullptr, *errText = nullptr;
        size_t outSize = 0, errSize = 0;
        std::FILE* out = open_memstream(&outText, &outSize);
        std::FILE* err = open_memstream(&errText, &errSize);
        const int code = runHistoryCommand(p.line, ini, out, err);
        // The buffer pointers and sizes of open_memstream are only dependable after a flush or
        // close, so both streams are closed before the strings are built. The buffers then belong
        // to the caller, who frees them.
        std::fclose(out);
        std::fclose(err);
        Outcome r{code, std::string(outText, outSize), std::string(errText, errSize)};
        std::free(outText);
        std::free(errText);
        return r;
    }

    // Done and Failed rows take two steps: stored as Pending, then finished with the outcome. The
    // state is not passed to finishUpload, so the outcome itself must fit it: links for Done, an
    // error text for Failed. For None and Pending the outcome is ignored.
    std::int64_t add(const std::string& file, UploadState state, const UploadOutcome& outcome = {})
    {
        HistoryStore store(historyPathBeside(ini));
        HistoryRow row;
        // Each row gets this same time, so the newest-first order the listing test expects cannot
        // come from the time alone.
        row.takenAt = 1'700'000'000'000;
        row.file = file;
        row.format = "jpeg";
        row.trigger = "command";
        row.area = "screen";
        row.upload = state == UploadState::None ? UploadState::None : UploadState::Pending;
        row.host = "shelf.sxcu";
        const std::int64_t id = store.add(row);
        if (state == UploadState::Done || state == UploadState::Failed) store.finishUpload(id, outcome);
        return id;
    }
};

// Only text ended by a newline counts: "a\nb\n" gives two entries, "a\nb" gives one and an empty
// text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

}  // namespace

TEST_F(HistoryCommandTest, AMissingHistoryListsEmptyAndIsNotCreated)
{
    EXPECT_EQ(run({"history"}).out, "The history is empty.\n");
    EXPECT_EQ(run({"history", "--json"}).out, "");
    EXPECT_EQ(run({"history", "clear"}).code, 0);
    // Checked last, so that neither listing nor clearing may have created the file.
    EXPECT_FALSE(std::filesystem::exists(historyPathBeside(ini)));
}

TEST_F(HistoryCommandTest, ListsNewestFirstAsLinesAndAsJson)
{
    add("/shots/plain.bmp", UploadState::None);
    add("/shots/ok.jpg", UploadState::Done, {"https://h/i/1", "https://h/t/1", "https://h/d/1", "", 120});
    add("/shots/bad.jpg", UploadState::Failed, {"", "", "", "The host answered with status 500.", 7});
    // A name with a control character and a byte that is not UTF-8.
    add("/shots/odd\x1b[2J\xff.jpg", UploadState::Pending);

    const Outcome text = run({"history"});
    EXPECT_EQ(text.code, 0);
    const auto shown = lines(text.out);
    ASSERT_EQ(shown.size(), 4u);
    // In the text form the escape byte becomes the visible "\e" and the stray byte "\xff", so a
    // terminal shows the name and does not act on it.
    EXPECT_NE(shown[0].find("/shots/odd\\e[2J\\xff.jpg  (upload not finished)"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("/shots/bad.jpg  (upload failed: The host answered with status 500.)"), std::string::npos);
    EXPECT_NE(shown[2].find("/shots/ok.jpg  https://h/i/1"), std::string::npos);
    EXPECT_EQ(shown[3].substr(0, 3), "1  ");
    // "/shots/plain.bmp" is 16 characters long: a row without an upload ends with its file name.
    EXPECT_EQ(shown[3].substr(shown[3].size() - 16), "/shots/plain.bmp");
    EXPECT_EQ(lines(run({"history", "--limit", "2"}).out).size(), 2u);

    const auto json = lines(run({"history", "--json"}).out);
    ASSERT_EQ(json.size(), 4u);
    std::vector<QJsonObject> objects;
    // Each line is a JSON document of its own, so the lines are parsed one by one.
    for (const std::string& l : json) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(l), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << l;
        objects.push_back(doc.object());
    }
    // JSON keeps the control character, but the byte that is not UTF-8 comes back as U+FFFD, the
    // bytes ef bf bd.
    EXPECT_EQ(objects[0]["file"].toString(), QString::fromUtf8("/shots/odd\x1b[2J\xef\xbf\xbd.jpg"));
    EXPECT_EQ(objects[0]["upload"].toString(), "not finished");
    EXPECT_EQ(objects[1]["error"].toString(), "The host answered with status 500.");
    const QJsonObject ok = objects[2];
    EXPECT_EQ(ok["id"].toInt(), 2);
    EXPECT_EQ(ok["time"].toString(), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(ok["upload"].toString(), "done");
    EXPECT_EQ(ok["host"].toString(), "shelf.sxcu");
    EXPECT_EQ(ok["link"].toString(), "https://h/i/1");
    EXPECT_EQ(ok["thumbnail"].toString(), "https://h/t/1");
    EXPECT_EQ(ok["deletion"].toString(), "https://h/d/1");
    EXPECT_EQ(ok["upload_ms"].toInt(), 120);
    EXPECT_EQ(ok["trigger"].toString(), "command");
    EXPECT_TRUE(objects[3]["upload"].isNull());
    EXPECT_TRUE(objects[3]["link"].isNull());
}

TEST_F(HistoryCommandTest, DeleteOpensOnlyAnHttpDeletionLinkAsOneArgument)
{
    // Unlike plainLink, this link holds a space, "&" and "$(...)". The command refuses it below
    // with the same words as for an absent link.
    const auto withLink =
        add("/a.jpg", UploadState::Done, {"https://h/i/1", "", "https://h/d/1?key=a b&x=$(touch /tmp/p)", "", 1});
    const auto plainLink = add("/b.jpg", UploadState::Done, {"https://h/i/2", "", "https://h/d/2?key=9", "", 1});
    const auto noLink = add("/c.jpg", UploadState::Done, {"https://h/i/3", "", "", "", 1});
    const auto fileLink = add("/d.jpg", UploadState::Done, {"https://h/i/4", "", "file:///etc/passwd", "", 1});

    const Outcome ok = run({"history", "delete", std::to_string(plainLink)});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(readFile(opened), "1|https://h/d/2?key=9\n");

    struct Case {
        std::int64_t id;
        std::string err;
    };
    for (const Case& c : {Case{noLink, "tarnwick: The upload of capture 3 has no deletion link.\n"},
                          Case{fileLink, "tarnwick: The upload of capture 4 has no deletion link.\n"},
                          Case{withLink, "tarnwick: The upload of capture 1 has no deletion link.\n"},
                          Case{99, "tarnwick: The history holds no capture 99.\n"}}) {
        const Outcome r = run({"history", "delete", std::to_string(c.id)});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(readFile(opened), "1|https://h/d/2?key=9\n");  // nothing else was opened

    // Still four rows: neither the opened link nor the refused ones removed a row.
    EXPECT_EQ(run({"history", "clear"}).out, "Deleted 4 rows from the history.\n");
    EXPECT_EQ(run({"history"}).out, "The history is empty.\n");
}
