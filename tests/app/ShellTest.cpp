// The program's windows built as at start-up (offscreen): the tray menu's
// click rules on the real menu, and options loaded into the real controls
// and saved back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "app/ErrorBox.h"
#include "app/Shell.h"
#include "app/SplashScreen.h"
#include "app/TrayProgram.h"
#include "hotkeys/HotKeySet.h"
#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "tests/fixtures/ScratchFolder.h"
#include "ui/SettingsWindow.h"

namespace fs = std::filesystem;

namespace {

// Closes each message box that comes up once it has been open `openMs`,
// after handing it to `seen`; stops when destroyed.
struct BoxCloser {
    // The lambda connected below captures this, but it is tied to the timer as sender, so
    // destroying the struct ends the calls before the captured pointer goes stale.
    QTimer timer;
    std::vector<QString> texts;
    // A modal box blocks the caller in its own event loop, and the timer keeps firing inside that
    // loop. So a BoxCloser must exist before the code that may show a box runs.
    BoxCloser(int openMs, std::function<void(QMessageBox&)> seen = {})
    {
        timer.setInterval(20);
        // The clock sits behind a shared pointer because the lambda is not mutable, yet its start
        // must last from one tick to the next. It starts at the first tick that finds a box, so
        // openMs is counted from there, up to 20 ms after the box opened.
        QObject::connect(&timer, &QTimer::timeout, [this, openMs, seen, since = std::make_shared<QElapsedTimer>()] {
            // The cast gives null both when nothing modal is open and when the modal widget is not
            // a message box, so other dialogs are left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!since->isValid()) since->start();
            if (since->elapsed() < openMs) return;
            // Reset before the box is accepted, so that the next box gets its own full openMs
            // instead of inheriting this one's time.
            since->invalidate();
            texts.push_back(box->text());
            if (seen) seen(*box);
            // Accepting ends the box's event loop and lets the blocked caller go on, so the text
            // and the callback have to be handled before this.
            box->accept();
        });
        timer.start();
    }
};

// Keeps the event loop turning for the given time, so that timers and window events are delivered;
// a plain sleep would hold them all back until it ended.
void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct ShellFixture : ::testing::Test {
    ScratchFolder scratch;
    // Initialised from scratch, so it has to stay declared after it: members are built in
    // declaration order.
    fs::path dir = scratch.path();
    // Sends the autostart entry into the scratch folder instead of the user's real configuration.
    // It has to be set before an ApplicationShell is built, because construction already writes
    // that entry when autostart is on.
    void SetUp() override { setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1); }
    fs::path ini() const { return dir / "config.ini"; }
    std::string iniText() const { return readFile(ini()); }
};

using ShellMenu = ShellFixture;

// Before: Bitmap marked?, Upload marked?; the item clicked; after: Bitmap,
// Jpeg, Upload.
struct ClickRow {
    // The two formats exclude each other, so bitmap being false means the row starts from Jpeg.
    bool bitmap, upload;
    const char* click;
    bool bitmapAfter, jpegAfter, uploadAfter;
};

// One shell serves all rows, so marks left by one row would leak into the next if each row did not
// set its own starting marks first.
TEST_F(ShellMenu, FormatAndUploadClickTable)
{
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    TrayMenu& m = f.trayMenu;
    // The rules in the table: Upload toggles only while Jpeg is marked, and with Bitmap marked a
    // click on it leaves it off. Choosing Bitmap switches Upload off, and going back to Jpeg does
    // not switch it on again.
    const ClickRow rows[] = {
        {false, false, "upload", false, true, true},
        {false, true, "upload", false, true, false},
        {true, false, "upload", true, false, false},
        {false, true, "bitmap", true, false, false},
        {false, false, "bitmap", true, false, false},
        {true, false, "bitmap", true, false, false},  // clicking the marked item keeps it
        {true, false, "jpeg", false, true, false},    // uploading does not come back
        {false, true, "jpeg", false, true, true},     // unchanged
        {false, false, "jpeg", false, true, false},
    };
    for (const ClickRow& r : rows) {
        SCOPED_TRACE(std::string(r.click) + (r.bitmap ? " from Bitmap" : " from Jpeg") +
                     (r.upload ? " upload on" : ""));
        (r.bitmap ? m.bitmapItem : m.jpegItem)->setChecked(true);
        // setChecked sends toggled but not triggered, so it lays out the starting state without
        // counting as a click.
        m.uploadItem->setChecked(r.upload);
        QAction* a = std::string(r.click) == "upload"   ? m.uploadItem
                     : std::string(r.click) == "bitmap" ? m.bitmapItem
                                                        : m.jpegItem;
        // Does what a user's click does: a checkable item changes its own mark first and then
        // sends triggered.
        a->trigger();
        EXPECT_EQ(m.bitmapItem->isChecked(), r.bitmapAfter);
        EXPECT_EQ(m.jpegItem->isChecked(), r.jpegAfter);
        EXPECT_EQ(m.uploadItem->isChecked(), r.uploadAfter);
    }
}

// Quality item i stands for (i + 1) * 10, so index 7 is 80 and index 2 is 30. The file holds a
// tenth of the quality, so 30 is saved as compression=3.
TEST_F(ShellMenu, QualityItemsAndRectCapture)
{
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    TrayMenu& m = f.trayMenu;
    EXPECT_EQ(f.options.jpegQuality, 80);
    EXPECT_TRUE(m.qualityItems[7]->isChecked());  // loaded default
    EXPECT_EQ(m.qualityItems[0]->objectName(), "quality10");
    EXPECT_EQ(m.qualityItems[7]->objectName(), "quality80");
    EXPECT_EQ(m.qualityItems[9]->objectName(), "quality100");

    m.qualityItems[2]->trigger();
    EXPECT_EQ(f.options.jpegQuality, 30);
    EXPECT_TRUE(m.qualityItems[2]->isChecked());
    EXPECT_FALSE(m.qualityItems[7]->isChecked());
    // Clicking the marked item clears every mark and keeps the quality,
    // which is still what a save writes.
    m.qualityItems[2]->trigger();
    EXPECT_EQ(f.options.jpegQuality, 30);
    for (QAction* q : m.qualityItems) EXPECT_FALSE(q->isChecked());
    f.saveSettings();
    // The line end is part of the search, so a value such as 30 would not pass for 3.
    EXPECT_NE(iniText().find("compression=3\n"), std::string::npos) << iniText();

    // Rect Capture runs the tracking timer exactly while marked; the window
    // hotkey's start ends it.
    m.rectCaptureItem->trigger();
    EXPECT_TRUE(m.rectCaptureItem->isChecked());
    EXPECT_TRUE(f.tracker->tracking());
    m.rectCaptureItem->trigger();
    EXPECT_FALSE(f.tracker->tracking());
    // Switched on once more so that endRectCapture has a running mode to end; it must clear both
    // the menu mark and the tracking.
    m.rectCaptureItem->trigger();
    f.endRectCapture();
    EXPECT_FALSE(m.rectCaptureItem->isChecked());
    EXPECT_FALSE(f.tracker->tracking());
}

TEST_F(ShellMenu, CopyImageAndHistoryComeLastBeforeExitAndCopyImageIsSavedOnceOn)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the shell reads it.
    std::ofstream(ini()) << "[general]\ncopyimage=1\n";
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    TrayMenu& m = f.trayMenu;
    // A copy of the action list, so dropping the separators from it leaves the menu itself as it
    // was.
    QList<QAction*> items = m.popup->actions();
    items.removeIf([](QAction* a) { return a->isSeparator(); });
    // After the items of old, in the order they were added, History… just before Exit.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[items.size() - 4], m.regionItem);
    EXPECT_EQ(items[items.size() - 3], m.copyImageItem);
    EXPECT_EQ(items[items.size() - 2], m.historyItem);
    EXPECT_EQ(m.copyImageItem->text(), "Copy image to clipboard");
    EXPECT_EQ(items.back(), m.exitItem);
    EXPECT_TRUE(m.copyImageItem->isChecked());  // loaded
    m.copyImageItem->trigger();
    // The click changes the option at once; saving only carries it to the file.
    EXPECT_FALSE(f.options.copyImage);
    f.saveSettings();
    EXPECT_NE(iniText().find("copyimage=0\n"), std::string::npos) << iniText();
}

using ShellOptions = ShellFixture;

TEST_F(ShellOptions, LoadIntoControlsThenSaveKeepsForeignLines)
{
    // The values are chosen to be awkward: a capitalised section name, a hotkey index the list
    // does not have, hexadecimal written both as $A and as 0x20, a flag of 2, and a section the
    // program does not know.
    std::ofstream(ini()) << "; my notes\n"
                            "[Settings]\n"
                            "ScreenDir=/tmp/shots/\n"
                            "server=1\n"
                            "copylink=2\n"
                            "desktopkey=103\n"
                            "windowkey=20\n"
                            "startwindows=0\n"
                            "[general]\n"
                            "compression=$A\n"
                            "filetype=0\n"
                            "uploadscreen=1\n"
                            "[rect]\n"
                            "x=0x20\n"
                            "width=7\n"
                            "drawborder=0\n"
                            "[upload]\n"
                            "server1=127.0.0.1:9999\n"
                            "[mine]\n"
                            "keep=this\n";
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    SettingsWindow& w = *shell.settingsWindow;
    EXPECT_EQ(w.screenFolderEdit->text(), "/tmp/shots/");
    EXPECT_EQ(w.serverList->currentIndex(), 1);
    // The text of entry 1 comes from server1 in the upload section, while server=1 selects that
    // entry.
    EXPECT_EQ(w.serverList->itemText(1), "127.0.0.1:9999");
    EXPECT_TRUE(w.copyLinkBox->isChecked());
    EXPECT_TRUE(w.showWindowBox->isChecked());  // default on
    // 103 is not an entry of the list, so nothing is selected. The hotkey then has no key, and the
    // save writes -1 in place of 103.
    EXPECT_EQ(w.screenKeyList->currentIndex(), -1);
    // The number in the file is a position in the key list, not a key code: entry 20 is
    // vkSnapshot, as the hotkey check below shows.
    EXPECT_EQ(w.windowKeyList->currentIndex(), 20);
    EXPECT_FALSE(w.autostartBox->isChecked());
    EXPECT_FALSE(fs::exists(dir / "config/autostart/Tarnwick.desktop"));
    // $A is 10, and 10 * 10 gives quality 100, the last of the ten menu items.
    EXPECT_EQ(f.options.jpegQuality, 100);
    EXPECT_TRUE(f.trayMenu.qualityItems[9]->isChecked());
    EXPECT_TRUE(f.trayMenu.bitmapItem->isChecked());
    // Clicks never leave Bitmap and Upload marked together, so loading must set the marks without
    // going through the click rules.
    EXPECT_TRUE(f.trayMenu.uploadItem->isChecked());  // loading keeps both marks
    EXPECT_EQ(w.rectXEdit->text(), "32");
    EXPECT_EQ(w.rectWidthEdit->text(), "7");
    EXPECT_FALSE(w.drawBorderBox->isChecked());
    // The screen hotkey has no key; the window hotkey took Print Screen.
    EXPECT_EQ(f.hotKeys->item(0).virtKey(), vkNone);
    EXPECT_EQ(f.hotKeys->item(1).virtKey(), vkSnapshot);

    f.saveSettings();
    std::string text = iniText();
    // Known values come back in plain decimal ($A as 10, 0x20 as 32), and settings absent from the
    // file, such as y and height, are added with their defaults. Each line is looked up on its
    // own, so their order is not checked.
    for (const char* line :
         {"; my notes\n", "[Settings]\n", "ScreenDir=/tmp/shots/\n", "desktopkey=-1\n", "windowkey=20\n",
          "compression=10\n", "filetype=0\n", "uploadscreen=1\n", "x=32\n", "width=7\n", "y=0\n", "height=300\n",
          "drawborder=0\n", "server1=127.0.0.1:9999\n", "[mine]\nkeep=this\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
}

// A small uploader definition in which only the name varies. The name is pasted in without JSON
// escaping, so it must not contain quotes or backslashes.
std::string uploaderText(const std::string& name)
{
    return R"({"Version": "14.0.0", "Name": ")" + name +
           R"(", "RequestURL": "https://h.example.test/", "Body": "Binary", "URL": "{response}"})";
}

TEST_F(ShellOptions, TheUploaderPickIsKeptByFileNameWhateverComesAndGoes)
{
    std::ofstream(ini()) << "[settings]\nserver=2\nstartwindows=0\n[upload]\nuploader=mine.sxcu\n";
    const fs::path uploaders = dir / "uploaders";
    fs::create_directories(uploaders);
    writeFile(uploaders / "mine.sxcu", uploaderText("Mine"));
    writeFile(uploaders / "other.sxcu", uploaderText("Other"));
    // Cannot be parsed, so it must be left out of the list without disturbing the other two.
    writeFile(uploaders / "broken.sxcu", "{ not json");
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    SettingsWindow& w = *shell.settingsWindow;
    const auto items = [&w] {
        QStringList texts;
        for (int i = 0; i < w.serverList->count(); ++i) texts << w.serverList->itemText(i);
        return texts;
    };
    // The two built-in hosts come first and the uploaders follow. File names and shown names sort
    // alike here, so this does not tell which of them sets the order.
    EXPECT_EQ(items(), QStringList({"upload.example.com", "localhost:8080", "Mine", "Other"}));
    EXPECT_EQ(w.serverList->currentText(), "Mine");
    EXPECT_EQ(f.options.server, kUploaderServer);
    EXPECT_EQ(f.options.uploader, "mine.sxcu");

    // Files come and go while the window is hidden; showing it lists them anew.
    writeFile(uploaders / "aaa.sxcu", uploaderText("Aardvark"));
    fs::remove(uploaders / "other.sxcu");
    w.show();
    EXPECT_EQ(items(), QStringList({"upload.example.com", "localhost:8080", "Aardvark", "Mine"}));
    // Mine has moved from index 2 to index 3, and index 2 is now Aardvark. Keeping the selection
    // by index would have switched the uploader unnoticed.
    EXPECT_EQ(w.serverList->currentText(), "Mine");

    // The chosen file itself gone: still the choice, marked, and saved as it was.
    w.hide();
    fs::remove(uploaders / "mine.sxcu");
    w.show();
    // With the file gone its display name cannot be read, so the entry falls back to the file name
    // kept in the options.
    EXPECT_EQ(w.serverList->currentText(), "mine.sxcu (missing)");
    EXPECT_EQ(f.options.uploader, "mine.sxcu");
    f.saveSettings();
    EXPECT_NE(iniText().find("server=2\n"), std::string::npos) << iniText();
    EXPECT_NE(iniText().find("uploader=mine.sxcu\n"), std::string::npos) << iniText();

    // The user picks another uploader, then a built-in host.
    w.serverList->setCurrentIndex(w.serverList->findText("Aardvark"));
    EXPECT_EQ(f.options.server, kUploaderServer);
    EXPECT_EQ(f.options.uploader, "aaa.sxcu");
    f.saveSettings();
    EXPECT_NE(iniText().find("uploader=aaa.sxcu\n"), std::string::npos) << iniText();
    w.serverList->setCurrentIndex(1);
    // For a built-in host the option is simply the list index, whereas every uploader shares
    // kUploaderServer and is told apart by its file name.
    EXPECT_EQ(f.options.server, 1);
    f.saveSettings();
    EXPECT_NE(iniText().find("server=1\n"), std::string::npos) << iniText();
}

TEST_F(ShellOptions, FirstStartDefaultsAndFailingSaveKeepsRunning)
{
    ApplicationShell shell(ini().string());
    TrayProgram& f = *shell.trayProgram;
    SettingsWindow& w = *shell.settingsWindow;
    EXPECT_EQ(w.screenFolderEdit->text(), "%program%/screenshots/");
    EXPECT_EQ(w.serverList->currentIndex(), 0);
    EXPECT_EQ(w.screenKeyList->currentText(), "vkSnapshot");
    EXPECT_EQ(w.windowKeyList->currentText(), "vkScrollLock");
    EXPECT_TRUE(w.autostartBox->isChecked());
    EXPECT_TRUE(fs::exists(dir / "config/autostart/Tarnwick.desktop"));
    EXPECT_TRUE(f.trayMenu.jpegItem->isChecked());

    // Leaves a field that cannot be read as a number, so the save done on exit throws.
    w.rectWidthEdit->clear();
    try {
        f.exitProgram();
        FAIL() << "an empty width must stop the exit";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'''' is not a valid integer value");
    }
    // The exception has to leave exitProgram before anything is torn down.
    EXPECT_NE(f.ring, nullptr);  // still resident
    std::string text = iniText();
    EXPECT_NE(text.find("y=0\n"), std::string::npos) << text;
    // The file has y but no width, so a save that fails part way leaves a partly written file
    // rather than all or nothing.
    EXPECT_EQ(text.find("width="), std::string::npos) << text;
}

// A start-up error box that stays open longer than the splash's half second
// must not cost the splash or the tray icon: start-up goes on after it.
TEST_F(ShellOptions, StartUpErrorBoxOutlastingTheSplash)
{
    const fs::path plainFile = dir / "not-a-folder";
    std::ofstream(plainFile) << "x";
    // Replaces the folder set in SetUp. Nothing can be created beneath a regular file, whatever
    // rights the test runs with, so writing the autostart entry is bound to fail.
    setenv("XDG_CONFIG_HOME", plainFile.c_str(), 1);
    // startwindows is left out on purpose: its default is on, which is what makes the shell try to
    // write the autostart entry.
    std::ofstream(ini()) << "[rect]\ndrawborder=0\n[general]\ncompression=3\n";
    BoxCloser closer(800);
    // The box comes up inside this constructor, which returns only after the closer has accepted
    // it some 800 ms later.
    ApplicationShell shell(ini().string());
    ASSERT_EQ(closer.texts.size(), 1u) << "the autostart failure is shown once";
    // Loading went on past the failure.
    EXPECT_FALSE(shell.settingsWindow->drawBorderBox->isChecked());
    EXPECT_EQ(shell.trayProgram->options.jpegQuality, 30);
    EXPECT_TRUE(shell.trayProgram->trayMenu.qualityItems[2]->isChecked());
    shell.start();
    EXPECT_TRUE(shell.splash->isVisible()) << "the splash is shown after the box";
    // 200 ms is well inside the splash's half second. Had its time started before the box, the
    // icon would already be showing.
    runEventsFor(200);
    EXPECT_FALSE(shell.trayProgram->trayIcon->isVisible()) << "the splash's time starts when it is shown";
    // Brings the total to about 1200 ms, comfortably past the half second.
    runEventsFor(1000);
    EXPECT_FALSE(shell.splash->isVisible());
    EXPECT_TRUE(shell.trayProgram->trayIcon->isVisible());
    EXPECT_EQ(closer.texts.size(), 1u);
}

TEST(ErrorBox, TextIsNeverMarkup)
{
    // Qt's default text format would detect the tags and render this as rich text with a link, so
    // the boxes have to set plain text explicitly.
    const QString hostile = QStringLiteral("<b>Error</b> <a href=\"http://x/\">click here to retry</a>");
    std::vector<Qt::TextFormat> formats;
    // With 0 ms each box is closed on the first tick that finds it. The format is read in the
    // callback, while the box still exists.
    BoxCloser closer(0, [&](QMessageBox& box) { formats.push_back(box.textFormat()); });
    showErrorBox(hostile);
    showPlainBox(hostile);
    ASSERT_EQ(formats.size(), 2u);
    for (Qt::TextFormat f : formats) EXPECT_EQ(f, Qt::PlainText);
    EXPECT_EQ(closer.texts[1], hostile);
}

TEST(ErrorBox, FullStopAddedAfterLettersOnly)
{
    // The last character decides: a closing d gets a full stop, an existing one is not doubled,
    // and empty text stays empty.
    const std::pair<const char*, const char*> rows[] = {
        {"Unable to create directory", "Unable to create directory."},
        {"Connect timed out.", "Connect timed out."},
        {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found."},
        {"Socket Error # 10061\r\nConnection refused.", "Socket Error # 10061\r\nConnection refused."},
        {"value (x)", "value (x)"},  // ')' sorts before '.'
        {"", ""},
    };
    for (auto [in, out] : rows) EXPECT_EQ(errorBoxText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The executable's name up to its first full stop, the letters after
    // the first in lower case.
    EXPECT_EQ(titleFromExecutable("/opt/TarnWick.bin"), "Tarnwick");
    EXPECT_EQ(titleFromExecutable("/usr/bin/tarnwick"), "Tarnwick");
    // The folder is removed before the name is cut at its first full stop; otherwise the one in
    // x.y would end the name too early.
    EXPECT_EQ(titleFromExecutable("/x.y/MYTOOL.v2"), "Mytool");
}

}  // namespace
