// The history as a user meets it, with the real programs on their own X
// server: captures uploaded through an uploader file whose host returns a
// deletion link are listed with their links, and `history delete` hands that
// link to the desktop's opener (a stand-in that records it); a program
// killed during an upload leaves a sound database whose row says so; and a
// history that cannot be written never costs a capture.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <future>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "history/HistoryStore.h"
#include "tests/custom_uploader/hosts/ScriptedHost.h"
#include "tests/driver/ProgramDriver.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/StandInOpener.h"
#include "tests/fixtures/WaitFor.h"

namespace {

std::vector<QJsonObject> historyJson(const ProgramDriver& app)
{
    std::vector<QJsonObject> rows;
    const std::string out = app.run("history --json --limit 100").out;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        rows.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start, nl - start))).object());
    return rows;
}

std::string historyPath(const ProgramDriver& app)
{
    return (app.dir() / "history.sqlite3").string();
}

// A host that takes the connection and never answers: the upload stays
// under way until the program is killed.
class SilentHost {
public:
    SilentHost()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentHost() { ::close(fd_); }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Every capture uploaded through an uploader file for `host`, its link
// copied to the clipboard.
void uploadThrough(const ProgramDriver& app, const ScriptedHost& host)
{
    fs::create_directories(app.dir() / "uploaders");
    writeFile(app.dir() / "uploaders" / "shelf-json.sxcu", uploaderFor("shelf-json.sxcu", host.base()));
    app.writeConfig(
        "server=2\ncopylink=1\nshowwindow=0\nstartwindows=0\n"
        "[general]\nfiletype=1\nuploadscreen=1\n[upload]\nuploader=shelf-json.sxcu\n");
}

}  // namespace

TEST(HistoryEndToEnd, UploadsAreListedWithTheirLinksAndDeleteOpensTheDeletionLink)
{
    ProgramDriver app;
    const ScriptedHost host("json", app.dir(), "shelf-7c1e0a5b93d4f2e8");
    uploadThrough(app, host);
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());

    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with(host.base() + "/f/"); }, 20000));
    // The tray program's next upload while three launchers write their own
    // captures into the same history at once.
    app.pressKeys("Print");
    std::vector<std::future<ProgramDriver::Command>> launchers;
    for (int i = 0; i < 3; ++i)
        launchers.push_back(std::async(std::launch::async, [&app, i] {
            return app.run("capture screen --jpeg --output one-shot-" + std::to_string(i) + ".jpg");
        }));
    for (auto& l : launchers) {
        const auto r = l.get();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("history"), std::string::npos) << r.err;
    }
    ASSERT_TRUE(waitFor(
        [&] {
            const auto rows = historyJson(app);
            return rows.size() == 5 && rows[0]["upload"] != "not finished" && rows[1]["upload"] != "not finished" &&
                   rows[2]["upload"] != "not finished" && rows[3]["upload"] != "not finished";
        },
        20000))
        << app.run("history").out;

    const auto rows = historyJson(app);
    int uploads = 0, commands = 0;
    QString deletion;
    qint64 uploadedId = 0;
    for (const QJsonObject& r : rows) {
        if (r["trigger"] == "command") {
            ++commands;
            EXPECT_TRUE(r["upload"].isNull());
            EXPECT_TRUE(r["file"].toString().contains("one-shot-"));
            continue;
        }
        ++uploads;
        EXPECT_EQ(r["trigger"], "hotkey");
        EXPECT_EQ(r["area"], "screen");
        EXPECT_EQ(r["format"], "jpeg");
        EXPECT_GT(r["width"].toInt(), 0);
        EXPECT_GT(r["bytes"].toInt(), 0);
        EXPECT_EQ(r["upload"], "done");
        EXPECT_EQ(r["host"], "shelf-json.sxcu");
        EXPECT_TRUE(r["link"].toString().startsWith(QString::fromStdString(host.base() + "/f/")))
            << r["link"].toString().toStdString();
        deletion = r["deletion"].toString();
        EXPECT_TRUE(deletion.startsWith(QString::fromStdString(host.base() + "/api/delete/")))
            << deletion.toStdString();
        uploadedId = r["id"].toInteger();
    }
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(commands, 3);
    EXPECT_EQ(HistoryStore(historyPath(app), false).integrityCheck(), "ok");

    // The stand-in opener, found on PATH as xdg-open is.
    const fs::path bin = app.dir() / "bin";
    fs::create_directories(bin);
    const fs::path opened = app.dir() / "opened.txt";
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ProgramDriver::CommandOptions withOpener;
    withOpener.env = "PATH=" + bin.string() + ":" + std::getenv("PATH");
    const auto del = app.run("history delete " + std::to_string(uploadedId), withOpener);
    EXPECT_EQ(del.code, 0) << del.err;
    EXPECT_EQ(readFile(opened), deletion.toStdString() + "\n");
}

TEST(HistoryEndToEnd, TheHistoryWindowListsUploadsAndActsOnTheChosenOne)
{
    ProgramDriver app;
    const ScriptedHost host("json", app.dir(), "shelf-7c1e0a5b93d4f2e8");
    uploadThrough(app, host);
    const StandInOpener opener(app.dir());  // on the PATH the program gets
    app.setEnvironment("PATH", std::getenv("PATH"));
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    for (int i = 0; i < 3; ++i) {
        app.pressKeys("Print");
        ASSERT_TRUE(waitFor(
            [&] {
                const auto rows = historyJson(app);
                return rows.size() == size_t(i + 1) && rows[0]["upload"] == "done";
            },
            20000));
    }
    const auto rows = historyJson(app);  // newest first, as the window lists them
    shell("printf elsewhere | xclip -selection clipboard >/dev/null 2>&1");

    // "History…" is the item before Exit, the last one.
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Up Up Return");
    const std::string window = X11Desktop::activateWindow("History");
    ASSERT_FALSE(window.empty()) << "no History window";
    // It opens on the newest capture; Ctrl+C copies the chosen row's link.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) app.pressKeys("Down");
        app.pressKeys("ctrl+c");
        const std::string link = rows[r]["link"].toString().toStdString();
        EXPECT_TRUE(waitFor([&] { return app.clipboard() == link; }, 5000))
            << "row " << r << ": " << app.clipboard() << " instead of " << link;
    }
    // Open deletion link, on the oldest capture.
    app.pressKeys("alt+d");
    const std::string deletion = rows.back()["deletion"].toString().toStdString();
    EXPECT_TRUE(deletion.starts_with(host.base() + "/api/delete/")) << deletion;
    EXPECT_TRUE(waitFor([&] { return opener.calls() == "1|" + deletion + "\n"; }, 5000)) << opener.calls();

    // Chosen again from the menu, the one window comes back to the front.
    shell("xdotool windowminimize --sync " + window);
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Up Up Return");
    EXPECT_EQ(X11Desktop::activateWindow("History"), window);
    EXPECT_EQ(shell("xdotool search --onlyvisible --name '^History$' | wc -l"), "1\n");
    fs::create_directories(TW_ARTIFACTS_DIR);
    shell("import -window " + window + " '" TW_ARTIFACTS_DIR "/history-window.png'");
    EXPECT_FALSE(app.messageBoxShown());
}

TEST(HistoryEndToEnd, AFailedUploadIsSentAgainFromTheHistoryWindow)
{
    ProgramDriver app;
    auto host = std::make_unique<ScriptedHost>("json", app.dir(), "shelf-7c1e0a5b93d4f2e8");
    uploadThrough(app, *host);
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    host.reset();  // gone: the upload fails and says so in a box
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.messageBoxShown(); }, 20000));
    app.pressKeys("Return");
    ASSERT_TRUE(waitFor([&] { return !app.messageBoxShown(); }));
    ASSERT_EQ(historyJson(app).at(0)["upload"], "failed");

    // Back, at another address: the uploader file is read as each upload starts.
    host = std::make_unique<ScriptedHost>("json", app.dir(), "shelf-7c1e0a5b93d4f2e8");
    uploadThrough(app, *host);
    ASSERT_TRUE(X11Desktop::openTrayMenu());
    app.pressKeys("Up Up Return");
    ASSERT_FALSE(X11Desktop::activateWindow("History").empty());
    app.pressKeys("alt+u");  // Upload again, on the newest capture
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with(host->base() + "/f/"); }, 20000))
        << "the link is delivered as any upload's";
    const auto rows = historyJson(app);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["upload"], "done");
    EXPECT_EQ(rows[0]["link"].toString().toStdString(), app.clipboard());
    EXPECT_EQ(rows[0]["error"], "");
    // The window's row follows: the link can be copied from it.
    shell("printf elsewhere | xclip -selection clipboard >/dev/null 2>&1");
    app.pressKeys("ctrl+c");
    EXPECT_TRUE(waitFor([&] { return app.clipboard() == rows[0]["link"].toString().toStdString(); }, 5000));
}

TEST(HistoryEndToEnd, ALockedHistoryDoesNotHoldUpTheProgram)
{
    ProgramDriver app;
    app.writeConfig("copylink=0\nshowwindow=0\nstartwindows=0\n[general]\nfiletype=1\n");
    HistoryStore(historyPath(app)).add({});  // one older row
    app.start();
    ASSERT_TRUE(app.waitForBus());

    // Another process holds the write lock while two captures are asked for
    // over the bus: both are answered before the lock goes, and then
    // recorded in order.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(historyPath(app).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto first = app.run("capture screen");
    const auto second = app.run("capture window");
    EXPECT_EQ(app.trayErrors().find("history"), std::string::npos) << app.trayErrors();
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(second.code, 0) << second.err;

    ASSERT_TRUE(waitFor([&] { return historyJson(app).size() == 3; })) << app.trayErrors();
    const auto rows = historyJson(app);
    EXPECT_EQ(rows[0]["area"], "window");
    EXPECT_EQ(rows[1]["area"], "screen");
    EXPECT_EQ(rows[1]["file"].toString().toStdString() + "\n", first.out);
    EXPECT_EQ(app.trayErrors().find("history"), std::string::npos) << app.trayErrors();
}

TEST(HistoryEndToEnd, AProgramKilledDuringAnUploadLeavesARowThatSaysSo)
{
    ProgramDriver app;
    const SilentHost silent;
    app.writeConfig(
        "server=1\ncopylink=0\nshowwindow=0\nstartwindows=0\n"
        "[general]\nfiletype=1\nuploadscreen=1\n[upload]\nserver1=" +
        silent.host() + "\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return historyJson(app).size() == 1; }, 10000));
    app.kill();  // SIGKILL, with the upload waiting for its reply

    HistoryStore store(historyPath(app), false);
    EXPECT_EQ(store.integrityCheck(), "ok");
    const auto rows = store.newest(-1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].upload, UploadState::Pending);
    EXPECT_EQ(rows[0].host, silent.host());
    EXPECT_EQ(fs::path(rows[0].file), app.captures().at(0));
    EXPECT_NE(app.run("history").out.find("(upload not finished)"), std::string::npos);
}

TEST(HistoryEndToEnd, AHistoryThatCannotBeWrittenNeverCostsACapture)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
    };
    const Case cases[] = {
        {"damaged", [](const std::string& p) { writeFile(p, std::string(4096, 'x')); }},
        {"a folder in its place", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramDriver app;
        app.writeConfig("showwindow=0\nstartwindows=0\n[general]\nfiletype=1\n");
        c.spoil(historyPath(app));

        // The one-shot command: the capture, its path, success, and a word on stderr.
        const auto oneShot = app.run("capture screen --output shot.jpg");
        EXPECT_EQ(oneShot.code, 0);
        EXPECT_NE(oneShot.out.find("shot.jpg"), std::string::npos);
        EXPECT_EQ(readFile(app.dir() / "shot.jpg").substr(0, 2), "\xff\xd8");
        EXPECT_NE(oneShot.err.find("tarnwick: The history could not be written: "), std::string::npos) << oneShot.err;

        // The tray program: the capture, and the notice.
        app.start();
        ASSERT_TRUE(app.waitForTrayIcon());
        app.pressKeys("Print");
        EXPECT_TRUE(app.waitForCaptures(1));
        EXPECT_TRUE(waitFor([&] {
            return app.trayErrors().find("The history could not be written") != std::string::npos;
        })) << app.trayErrors();
        EXPECT_FALSE(app.messageBoxShown());
        EXPECT_EQ(app.waitExit(300), -1) << "the program must still run";
    }
}
