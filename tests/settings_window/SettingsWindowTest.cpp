// The settings window without a real screen: its controls, their rules and
// its handlers, against a recording stand-in for the main form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "platform/ProgramFolder.h"
#include "settings/Options.h"
#include "tests/fixtures/TestDisplay.h"
#include "tests/settings_window/FakeHost.h"
#include "ui/BalloonHint.h"
#include "ui/SettingsWindow.h"

namespace {

// form is given host and options, so both must be declared before it: they are then built first
// and destroyed last. The tests change options after form exists and expect it to notice, and they
// read its edits back from the same object.
class SettingsWindowTest : public ::testing::Test {
protected:
    FakeHost host;
    Options options;
    SettingsWindow form{host, options, testDisplay()};
};

// Reads a caption through the base class that fits, so check boxes and push buttons both go
// through QAbstractButton. Combo boxes and the tab widget fall through to an empty string, which
// equals the "" in their rows.
QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return {};
}

TEST_F(SettingsWindowTest, WindowFrame)
{
    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(form.size(), QSize(454, 276));
    // With the minimum equal to the maximum there is no size left to drag the window to.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    const Qt::WindowFlags f = form.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    // The two hints are combined, so either one being set fails the check.
    EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.isVisible()) << "created hidden";
    EXPECT_EQ(form.pages->currentWidget(), form.mainPage);
    EXPECT_EQ(form.pages->tabText(0), "Main");
    EXPECT_EQ(form.pages->tabText(1), "Rect Capture");
    // pixelSize gives -1 for a font set in points, so this also pins the unit. The control places
    // are in pixels, and a font that grew with the screen's DPI would no longer fit them.
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(SettingsWindowTest, ControlsHaveTheirTextsAndPlaces)
{
    struct Row {
        QWidget* control;
        QWidget* parent;
        const char* text;
        QRect geometry;  // an empty size: a label, checked by its position only
    };
    SettingsWindow& f = form;
    // Places are relative to the parent in the second column, so moving a control to another group
    // changes both. The pages end at y = 4 + 225 = 229, and the Close button (240) and the notify
    // box (244) sit below them on the window itself.
    const Row rows[] = {
        {f.closeButton, &f, "Close", {319, 240, 127, 25}},
        {f.pages, &f, "", {8, 4, 438, 225}},
        {f.mainGroup, f.mainPage, " Main Options ", {3, 1, 424, 193}},
        {f.serverLabel, f.mainGroup, "Server:", {12, 20, 0, 0}},
        {f.serverList, f.mainGroup, "", {12, 36, 189, 21}},
        {f.screenFolderLabel, f.mainGroup, "Screen folder:", {12, 64, 0, 0}},
        {f.screenFolderEdit, f.mainGroup, "", {12, 80, 157, 21}},
        {f.browseButton, f.mainGroup, "...", {175, 80, 25, 21}},
        {f.showCursorBox, f.mainGroup, "Show cursor", {12, 111, 85, 17}},
        {f.notifyBox, &f, "Notify instead of showing boxes", {12, 244, 200, 17}},
        {f.regionKeyLabel, f.mainGroup, "Region HKey:", {12, 137, 0, 0}},
        {f.regionKeyList, f.mainGroup, "", {92, 134, 105, 21}},
        {f.updatesButton, f.mainGroup, "Check For Updates", {12, 157, 117, 25}},
        {f.settingsLabel, f.mainGroup, "Settings:", {224, 16, 0, 0}},
        {f.showWindowBox, f.mainGroup, "Show window with uploaded pic link", {224, 32, 198, 17}},
        {f.copyLinkBox, f.mainGroup, "Copy link to clipboard", {224, 55, 127, 17}},
        {f.screenKeyLabel, f.mainGroup, "Screen HKey:", {224, 83, 0, 0}},
        {f.screenKeyList, f.mainGroup, "", {304, 80, 105, 21}},
        {f.windowKeyLabel, f.mainGroup, "Window HKey:", {224, 110, 0, 0}},
        {f.windowKeyList, f.mainGroup, "", {304, 107, 105, 21}},
        {f.showTaskbarBox, f.mainGroup, "Show taskbar on screenshot", {224, 138, 161, 17}},
        {f.autostartBox, f.mainGroup, "Run with windows startup", {224, 161, 147, 17}},
        {f.rectGroup, f.rectPage, " Rect Settings ", {3, 0, 424, 194}},
        {f.rectXLabel, f.rectGroup, "X:", {16, 21, 0, 0}},
        {f.rectXEdit, f.rectGroup, "0", {16, 36, 57, 21}},
        {f.rectWidthLabel, f.rectGroup, "Width:", {92, 21, 0, 0}},
        {f.rectWidthEdit, f.rectGroup, "300", {92, 36, 57, 21}},
        {f.rectYLabel, f.rectGroup, "Y:", {16, 63, 0, 0}},
        {f.rectYEdit, f.rectGroup, "0", {16, 79, 57, 21}},
        {f.rectHeightLabel, f.rectGroup, "Height:", {92, 63, 0, 0}},
        {f.rectHeightEdit, f.rectGroup, "300", {92, 79, 57, 21}},
        {f.selectByHandButton, f.rectGroup, "Select by hand", {16, 114, 133, 23}},
        {f.defaultRectButton, f.rectGroup, "Default", {16, 151, 133, 23}},
        {f.rectSettingsLabel, f.rectGroup, "Settings:", {224, 16, 0, 0}},
        {f.followMouseBox, f.rectGroup, "Follow Mouse", {224, 32, 85, 17}},
        {f.drawBorderBox, f.rectGroup, "Draw Rect Border", {224, 55, 106, 17}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The lines below dereference the control, so a null one has to end the test here.
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(r.control->parentWidget(), r.parent);
        EXPECT_EQ(textOf(r.control), QString::fromLatin1(r.text));
        // A rectangle of zero width and height counts as empty, which is what sends the label rows
        // down this branch.
        if (r.geometry.isEmpty()) {
            EXPECT_EQ(r.control->pos(), r.geometry.topLeft());
            // Labels size to their text; the whole caption must fit.
            EXPECT_GE(r.control->width(), r.control->fontMetrics().horizontalAdvance(textOf(r.control)));
        } else {
            EXPECT_EQ(r.control->geometry(), r.geometry);
        }
    }
    // Controls added beside the old ones must not cover them.
    for (const Row& a : rows) {
        for (const Row& b : rows) {
            // Comparing addresses within the array takes each pair once and never a row with
            // itself. Geometry is relative to the parent, so only siblings can be compared. For
            // example, the region key list ends at 134 + 21 = 155 and the updates button starts at
            // 157, so that pair passes.
            if (&a < &b && a.parent == b.parent && a.control != b.parent && b.control != a.parent) {
                EXPECT_FALSE(a.control->geometry().intersects(b.control->geometry()))
                    << textOf(a.control).toStdString() << " covers " << textOf(b.control).toStdString();
            }
        }
    }
    // Check boxes: initial states.
    for (QCheckBox* c :
         {f.copyLinkBox, f.showWindowBox, f.showCursorBox, f.showTaskbarBox, f.autostartBox, f.notifyBox})
        EXPECT_FALSE(c->isChecked());
    // Unlike the boxes above, these two start ticked; later tests count on it when a first click
    // has to untick them.
    EXPECT_TRUE(f.followMouseBox->isChecked());
    EXPECT_TRUE(f.drawBorderBox->isChecked());
}

TEST_F(SettingsWindowTest, TabOrderFollowsEachPage)
{
    // The order in which Tab must visit the controls. The region key list is not named here, so
    // its place in the order is not checked.
    const QList<QWidget*> expected = {
        form.closeButton,       form.pages,         form.autostartBox,     form.showTaskbarBox,     form.copyLinkBox,
        form.showWindowBox,     form.serverList,    form.screenFolderEdit, form.browseButton,       form.screenKeyList,
        form.windowKeyList,     form.showCursorBox, form.notifyBox,        form.updatesButton,      form.rectWidthEdit,
        form.rectHeightEdit,    form.rectXEdit,     form.rectYEdit,        form.selectByHandButton, form.followMouseBox,
        form.defaultRectButton, form.drawBorderBox,
    };
    QList<QWidget*> chain;
    QWidget* w = form.closeButton;
    // The focus chain is a ring, so the walk starts and ends at the Close button; the test comes
    // last because a check at the top would stop at once. If a listed control is missing, the walk
    // ends after one round with a short chain, and the comparison fails.
    do {
        // The ring also holds widgets that are not listed, such as labels; those are skipped.
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w != form.closeButton && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(SettingsWindowTest, ListsArePickOnlyWithTheKeyTexts)
{
    for (QComboBox* c : {form.serverList, form.screenKeyList, form.windowKeyList}) EXPECT_FALSE(c->isEditable());
    EXPECT_EQ(form.serverList->count(), 2);
    EXPECT_EQ(form.serverList->currentIndex(), -1);
    // An entry is picked before the hosts are set to show that setServerHosts changes the texts in
    // place and leaves index 1 selected.
    form.serverList->setCurrentIndex(1);
    form.setServerHosts("a.example", "https://b.example:8443");
    EXPECT_EQ(form.serverList->itemText(0), "a.example");
    EXPECT_EQ(form.serverList->itemText(1), "https://b.example:8443");
    EXPECT_EQ(form.serverList->currentIndex(), 1);

    struct Item {
        QComboBox* list;
        int index;
        const char* text;
    };
    // A list index is what goes to rebindHotKey and into the options, so an entry added or dropped
    // in the middle would shift the keys after it. These samples catch that: F24 at 99 is 21
    // places after F3 at 78. The two lists also differ in spelling, as entry 101 shows.
    for (const Item& i : {Item{form.screenKeyList, 0, "vkNone"}, Item{form.screenKeyList, 20, "vkSnapshot"},
                          Item{form.screenKeyList, 59, "vkZ"}, Item{form.screenKeyList, 60, "vkNumpad0"},
                          Item{form.screenKeyList, 78, "VkF3"}, Item{form.windowKeyList, 78, "VkF3"},
                          Item{form.screenKeyList, 99, "vkF24"}, Item{form.screenKeyList, 101, "vkScroll"},
                          Item{form.windowKeyList, 101, "vkScrollLock"}, Item{form.windowKeyList, 102, "vkApps"}})
        EXPECT_EQ(i.list->itemText(i.index), i.text) << i.index;
    // With 103 entries the last index is 102, vkApps.
    EXPECT_EQ(form.screenKeyList->count(), 103);
    EXPECT_EQ(form.windowKeyList->count(), 103);
    EXPECT_EQ(form.screenKeyList->currentIndex(), 20);
    EXPECT_EQ(form.windowKeyList->currentIndex(), 101);
}

TEST_F(SettingsWindowTest, RectEditsRefuseTypedNonDigitsButTakePastes)
{
    form.show();
    // The fields must be on the visible page, since a hidden widget does not take the focus.
    form.pages->setCurrentIndex(1);
    for (QLineEdit* e : {form.rectWidthEdit, form.rectHeightEdit, form.rectXEdit, form.rectYEdit}) {
        e->setFocus();
        // With everything selected the first digit typed replaces the old text, so the width field
        // ends as 123 and not 300123.
        e->selectAll();
        QTest::keyClicks(e, "1a-2 b3.");
        EXPECT_EQ(e->text(), "123");
        // The paste lands at the cursor, behind the typed digits, and keeps its minus sign and
        // letter: 123 becomes 123-5x.
        QApplication::clipboard()->setText("-5x");
        QTest::keySequence(e, QKeySequence::Paste);
        EXPECT_EQ(e->text(), "123-5x");
        // "123-5x" has six characters, hence six backspaces.
        for (int i = 0; i < 6; ++i) QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "") << "may be emptied";
    }
    // Guards against the digit rule being applied to line edits in general.
    form.screenFolderEdit->setFocus();
    QTest::keyClicks(form.screenFolderEdit, "a-1");
    EXPECT_EQ(form.screenFolderEdit->text(), "a-1") << "the folder edit takes anything";
}

TEST_F(SettingsWindowTest, FormCreateLoadsThenBindsEveryHotkey)
{
    // Plays the part of a settings file being read: the lists change while "load" runs, so the
    // rebinds that follow must carry the new indexes. An index of -1, nothing selected, is passed
    // on as it is.
    host.onLoad = [this] {
        form.screenKeyList->setCurrentIndex(5);
        form.windowKeyList->setCurrentIndex(-1);
    };
    form.loadOptions();
    // The region hotkey's list shows vkNone (no key) until one is chosen.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"load", "rebind 0 5", "rebind 1 -1", "rebind 2 0"}));
}

TEST_F(SettingsWindowTest, HotkeyListsRebindOnlyWhenTheUserPicksAnotherEntry)
{
    form.loadOptions();
    // loadOptions has just bound the three keys itself; those entries are dropped so that later
    // ones stand alone.
    host.calls.clear();
    form.screenKeyList->setCurrentIndex(30);  // from code: no rebinding
    form.windowKeyList->setCurrentIndex(40);
    form.regionKeyList->setCurrentIndex(50);
    EXPECT_TRUE(host.calls.empty());

    form.show();
    // QComboBox emits activated for a user's pick, but not for setCurrentIndex. The Down key moves
    // 30 to 31 and counts as a pick. In the log, item 0 is the screen key, 1 the window key and 2
    // the region key.
    QTest::keyClick(form.screenKeyList, Qt::Key_Down);  // user picks 31
    QTest::keyClick(form.windowKeyList, Qt::Key_Up);    // user picks 39
    QTest::keyClick(form.regionKeyList, Qt::Key_Down);  // user picks 51
    EXPECT_EQ(host.calls, (std::vector<std::string>{"rebind 0 31", "rebind 1 39", "rebind 2 51"}));

    host.calls.clear();
    // The signal also comes when the user picks the entry already shown, so it does not prove a
    // change: 31 was bound just above and must not be bound again.
    emit form.screenKeyList->activated(31);  // the same entry picked again
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsWindowTest, DefaultResetsOnlyTheFourRectFields)
{
    // An ordinary number, an empty text, a negative number and a letter: Default must replace the
    // text whatever it holds.
    form.rectXEdit->setText("7");
    form.rectYEdit->setText("");
    form.rectWidthEdit->setText("-1");
    form.rectHeightEdit->setText("x");
    // Moved away from its starting state, so a Default that also reset the check boxes would show
    // here.
    form.followMouseBox->setChecked(false);
    form.defaultRectButton->click();
    EXPECT_EQ(form.rectXEdit->text(), "0");
    EXPECT_EQ(form.rectYEdit->text(), "0");
    EXPECT_EQ(form.rectWidthEdit->text(), "300");
    EXPECT_EQ(form.rectHeightEdit->text(), "300");
    EXPECT_FALSE(form.followMouseBox->isChecked());
    EXPECT_TRUE(form.drawBorderBox->isChecked());
}

TEST_F(SettingsWindowTest, RunAtStartupFollowsEveryChangeAndShowsFailures)
{
    form.autostartBox->click();
    form.autostartBox->setChecked(true);   // no change: no action
    form.autostartBox->setChecked(false);  // from code: runs too
    // Three steps give two entries: the click ticks the box, setting it to true changes nothing,
    // and setting it to false counts although no user did it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"autostart 1", "autostart 0"}));
    EXPECT_TRUE(host.errors.empty());

    host.autostartFails = true;
    form.autostartBox->click();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Failed to set data for 'autostart entry'");
    EXPECT_TRUE(form.autostartBox->isChecked()) << "the box keeps its new state";
}

TEST_F(SettingsWindowTest, UntickingDrawRectBorderHidesTheRingAtOnce)
{
    // This first click unticks the box, the second ticks it again.
    form.drawBorderBox->click();
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide ring"});
    form.drawBorderBox->click();
    EXPECT_EQ(host.calls.size(), 1u) << "ticking shows nothing until the next tracking tick";
    form.drawBorderBox->setChecked(false);  // as loading an off value does
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide ring", "hide ring"}));
}

TEST_F(SettingsWindowTest, ShowingOptionsRunsTheActionsOfChangedBoxesOnly)
{
    // Both values are the opposite of what the boxes start with, so both boxes change and run
    // their actions. The new width only fills a field and adds no call.
    options.startWindows = true;
    options.drawBorder = false;
    options.rectWidth = "640";
    form.showOptions();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"autostart 1", "hide ring"}));
    EXPECT_TRUE(form.autostartBox->isChecked());
    EXPECT_EQ(form.rectWidthEdit->text(), "640");

    host.calls.clear();
    form.showOptions();  // nothing changed: no action runs again
    EXPECT_TRUE(host.calls.empty());
    // Edits write to the options at once, so filling the controls from them could overwrite values
    // halfway; they must come out as they went in.
    EXPECT_TRUE(options.startWindows);
    EXPECT_FALSE(options.drawBorder);
}

TEST_F(SettingsWindowTest, EditsWriteTheOptionsAtOnce)
{
    // The built-in hosts take entries 0 and 1, so this uploader becomes entry 2, the one picked
    // below.
    form.setUploaders({UploaderEntry{.fileName = "mine.sxcu", .displayName = "Mine", .problems = {}}});
    form.rectXEdit->setText("7");
    form.screenFolderEdit->setText("/shots/");
    form.showCursorBox->click();
    form.notifyBox->click();
    // This box starts ticked, so the click turns the option off, while the two clicks above turn
    // theirs on.
    form.followMouseBox->click();
    form.windowKeyList->setCurrentIndex(3);
    form.serverList->setCurrentIndex(2);
    EXPECT_EQ(options.rectX, "7");
    EXPECT_EQ(options.screenDir, "/shots/");
    EXPECT_TRUE(options.drawCursor);
    EXPECT_TRUE(options.notify);
    EXPECT_FALSE(options.followMouse);
    EXPECT_EQ(options.windowKey, 3);
    // The server value says only that an uploader is in use; its file name says which one, so the
    // choice does not depend on its place in the list.
    EXPECT_EQ(options.server, kUploaderServer);
    EXPECT_EQ(options.uploader, "mine.sxcu");
    form.serverList->setCurrentIndex(1);
    EXPECT_EQ(options.server, 1);
    EXPECT_EQ(options.uploader, "mine.sxcu") << "kept for a later pick";
}

TEST_F(SettingsWindowTest, FolderButtonBrowsesFromTheExpandedFolder)
{
    struct Case {
        const char* name;
        QString text;
        QString initial;  // what the browser is opened with
        QString chosen;   // "" = cancelled
        QString result;
    };
    const QString program = QString::fromStdString(programFolder());
    // A folder that does not exist is handed to the browser as empty. The cancel row therefore
    // also needs the test program's folder to have no "screenshots" in it. A separator is added to
    // whatever is chosen, even to "/", and a cancelled choice leaves the text with its %program%
    // token unexpanded.
    const Case cases[] = {
        {"MissingFolderOpensWithNoSelection", "%program%/no such folder/", "", "/tmp/shots", "/tmp/shots/"},
        {"ProgramTokenInAnyCase", "%PrOgRaM%", program, program + "/screenshots", program + "/screenshots/"},
        {"CancelKeepsTheText", "%program%/screenshots/", "", "", "%program%/screenshots/"},
        {"RootGetsASecondSeparator", "/", "/", "/", "//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, initial;
        // Takes the place of the real folder dialog, which would wait for a user. It refers to
        // this pass's variables, so each pass installs its own.
        form.browseForFolder = [&](const QString& t, const QString& i) {
            title = t;
            initial = i;
            return c.chosen;
        };
        form.screenFolderEdit->setText(c.text);
        form.browseButton->click();
        EXPECT_EQ(title, "Select screenshot directory");
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(form.screenFolderEdit->text(), c.result);
    }
}

TEST_F(SettingsWindowTest, CloseHidesTheWindowKeepingItsState)
{
    form.show();
    form.rectWidthEdit->setText("123");
    // Closing must only hide the window, so a text edited before is still there afterwards.
    form.closeButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.rectWidthEdit->text(), "123");
}

TEST_F(SettingsWindowTest, CheckForUpdatesOnlyShowsItsBalloon)
{
    form.show();
    form.updatesButton->click();
    EXPECT_TRUE(host.calls.empty());

    EXPECT_EQ(form.updatesHint->Delay.interval(), 100);
    // No pointer moves in this test, so the enter event is sent by hand to start the hint's timer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.updatesButton, &enter);
    EXPECT_TRUE(form.updatesHint->Delay.isActive());
    // The delay is 100 ms, so this leaves 150 ms for the balloon to appear.
    QTest::qWait(250);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "<b>Notice</b><br>This function will be avable in next version!");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.updatesButton, &leave);
    QTest::qWait(400);  // the tip fades out
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(SettingsWindowTest, UploadersFollowTheBuiltInHostsAndThePickStaysByFileName)
{
    const std::vector<UploaderEntry> found = {
        {"a.sxcu", "Twin", {}},
        {"asker.sxcu", "Asker", {"Arguments caption: *** asks the user a question"}},
        {"b.sxcu", "Twin", {}},
        {"z.sxcu", "Zipline", {}},
    };
    form.setUploaders(found);
    QStringList texts;
    for (int i = 0; i < form.serverList->count(); ++i) texts << form.serverList->itemText(i);
    // The first two texts are the built-in hosts, blank because setServerHosts was not called.
    // "Twin" occurs twice, so its file names are added; Zipline is unique and stays short. Asker
    // has a problem and is left out, which makes 2 + 3 = 5 entries.
    EXPECT_EQ(texts, QStringList({"", "", "Twin (a.sxcu)", "Twin (b.sxcu)", "Zipline"}));

    struct Case {
        QString picked;
        QString shown;  // the selected item's text
    };
    // A pick that is unusable or gone is still shown, with a note, and not silently replaced by
    // another uploader.
    const Case cases[] = {
        {"z.sxcu", "Zipline"},
        {"b.sxcu", "Twin (b.sxcu)"},
        {"asker.sxcu", "Asker (unusable)"},
        {"gone.sxcu", "gone.sxcu (missing)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        // This refresh still runs with the pick of the case before; the one after selectUploader
        // must keep the new pick.
        form.setUploaders(found);  // a refresh keeps the pick
        form.selectUploader(c.picked);
        form.setUploaders(found);
        EXPECT_EQ(form.serverList->currentText(), c.shown);
        // The last case shows a blank text, which a built-in host without a name would show too,
        // so the file name is compared as well.
        EXPECT_EQ(form.selectedUploader(), c.picked);
    }
    // A built-in host picked: no uploader, and a refresh leaves it.
    form.serverList->setCurrentIndex(1);
    // Without uploaders the list shrinks from five entries to the two hosts; entry 1 is one of
    // them, so the selection must not move.
    form.setUploaders({});
    EXPECT_EQ(form.serverList->currentIndex(), 1);
    EXPECT_EQ(form.selectedUploader(), "");
    EXPECT_EQ(form.serverList->count(), 2);
}

TEST_F(SettingsWindowTest, BadRectFieldIsMarkedUntilCleared)
{
    // The width field is not marked in this test, so its colour serves as the reference for the
    // other fields.
    const QColor normal = form.rectWidthEdit->palette().color(QPalette::Base);
    form.markBadRectField("Height");
    EXPECT_NE(form.rectHeightEdit->palette().color(QPalette::Base), normal);
    form.markBadRectField("X");  // only one field is marked at a time
    EXPECT_EQ(form.rectHeightEdit->palette().color(QPalette::Base), normal);
    EXPECT_NE(form.rectXEdit->palette().color(QPalette::Base), normal);
    form.clearRectFieldMarks();
    EXPECT_EQ(form.rectXEdit->palette().color(QPalette::Base), normal);
}

TEST_F(SettingsWindowTest, TakesASelectionIntoTheRectFields)
{
    // Four different numbers, so that swapped fields would show. The minus sign, refused when
    // typed, must pass here because the text is set by code.
    form.takeSelection(-4, 5, 300, 200);
    EXPECT_EQ(form.rectXEdit->text(), "-4");
    EXPECT_EQ(form.rectYEdit->text(), "5");
    EXPECT_EQ(form.rectWidthEdit->text(), "300");
    EXPECT_EQ(form.rectHeightEdit->text(), "200");
    // The window has not been shown in this test yet, so showAgain alone must make it visible.
    form.showAgain();
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
