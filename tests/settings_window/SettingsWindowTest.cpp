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

#include "fixtures/TestDisplay.h"
#include "platform/ProgramFolder.h"
#include "settings/window/BalloonHint.h"
#include "settings/window/SettingsWindow.h"
#include "settings_window/FakeHost.h"

namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    FakeHost host;
    TForm3 form{host, TestDisplay()};
};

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
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    const Qt::WindowFlags f = form.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.isVisible()) << "created hidden";
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
    EXPECT_EQ(form.PageControl1->tabText(0), "Main");
    EXPECT_EQ(form.PageControl1->tabText(1), "Rect Capture");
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
    TForm3& f = form;
    const Row rows[] = {
        {f.Button3, &f, "Close", {319, 240, 127, 25}},
        {f.PageControl1, &f, "", {8, 4, 438, 225}},
        {f.GroupBox1, f.TabSheet1, " Main Options ", {3, 1, 424, 193}},
        {f.Label1, f.GroupBox1, "Server:", {12, 20, 0, 0}},
        {f.ComboBox1, f.GroupBox1, "", {12, 36, 189, 21}},
        {f.Label3, f.GroupBox1, "Screen folder:", {12, 64, 0, 0}},
        {f.Edit2, f.GroupBox1, "", {12, 80, 157, 21}},
        {f.Button1, f.GroupBox1, "...", {175, 80, 25, 21}},
        {f.CheckBox3, f.GroupBox1, "Show cursor", {12, 111, 85, 17}},
        {f.Button5, f.GroupBox1, "Check For Updates", {12, 157, 117, 25}},
        {f.Label4, f.GroupBox1, "Settings:", {224, 16, 0, 0}},
        {f.CheckBox2, f.GroupBox1, "Show window with uploaded pic link", {224, 32, 198, 17}},
        {f.CheckBox1, f.GroupBox1, "Copy link to clipboard", {224, 55, 127, 17}},
        {f.Label2, f.GroupBox1, "Screen HKey:", {224, 83, 0, 0}},
        {f.ComboBox2, f.GroupBox1, "", {304, 80, 105, 21}},
        {f.Label5, f.GroupBox1, "Window HKey:", {224, 110, 0, 0}},
        {f.ComboBox3, f.GroupBox1, "", {304, 107, 105, 21}},
        {f.CheckBox4, f.GroupBox1, "Show taskbar on screenshot", {224, 138, 161, 17}},
        {f.CheckBox5, f.GroupBox1, "Run with windows startup", {224, 161, 147, 17}},
        {f.GroupBox2, f.TabSheet2, " Rect Settings ", {3, 0, 424, 194}},
        {f.Label6, f.GroupBox2, "X:", {16, 21, 0, 0}},
        {f.Edit4, f.GroupBox2, "0", {16, 36, 57, 21}},
        {f.Label8, f.GroupBox2, "Width:", {92, 21, 0, 0}},
        {f.Edit1, f.GroupBox2, "300", {92, 36, 57, 21}},
        {f.Label7, f.GroupBox2, "Y:", {16, 63, 0, 0}},
        {f.Edit5, f.GroupBox2, "0", {16, 79, 57, 21}},
        {f.Label9, f.GroupBox2, "Height:", {92, 63, 0, 0}},
        {f.Edit3, f.GroupBox2, "300", {92, 79, 57, 21}},
        {f.Button2, f.GroupBox2, "Select by hand", {16, 114, 133, 23}},
        {f.Button4, f.GroupBox2, "Default", {16, 151, 133, 23}},
        {f.Label10, f.GroupBox2, "Settings:", {224, 16, 0, 0}},
        {f.CheckBox6, f.GroupBox2, "Follow Mouse", {224, 32, 85, 17}},
        {f.CheckBox7, f.GroupBox2, "Draw Rect Border", {224, 55, 106, 17}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(r.control->parentWidget(), r.parent);
        EXPECT_EQ(textOf(r.control), QString::fromLatin1(r.text));
        if (r.geometry.isEmpty()) {
            EXPECT_EQ(r.control->pos(), r.geometry.topLeft());
            // Labels size to their text; the whole caption must fit.
            EXPECT_GE(r.control->width(), r.control->fontMetrics().horizontalAdvance(textOf(r.control)));
        } else {
            EXPECT_EQ(r.control->geometry(), r.geometry);
        }
    }
    // Check boxes: initial states.
    for (QCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5}) EXPECT_FALSE(c->isChecked());
    EXPECT_TRUE(f.CheckBox6->isChecked());
    EXPECT_TRUE(f.CheckBox7->isChecked());
}

TEST_F(SettingsWindowTest, TabOrderFollowsEachPage)
{
    const QList<QWidget*> expected = {
        form.Button3, form.PageControl1, form.CheckBox5, form.CheckBox4, form.CheckBox1, form.CheckBox2, form.ComboBox1,
        form.Edit2,   form.Button1,      form.ComboBox2, form.ComboBox3, form.CheckBox3, form.Button5,   form.Edit1,
        form.Edit3,   form.Edit4,        form.Edit5,     form.Button2,   form.CheckBox6, form.Button4,   form.CheckBox7,
    };
    QList<QWidget*> chain;
    QWidget* w = form.Button3;
    do {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w != form.Button3 && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(SettingsWindowTest, ListsArePickOnlyWithTheKeyTexts)
{
    for (QComboBox* c : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) EXPECT_FALSE(c->isEditable());
    EXPECT_EQ(form.ComboBox1->count(), 2);
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    form.ComboBox1->setCurrentIndex(1);
    form.setServerHosts("a.example", "https://b.example:8443");
    EXPECT_EQ(form.ComboBox1->itemText(0), "a.example");
    EXPECT_EQ(form.ComboBox1->itemText(1), "https://b.example:8443");
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);

    struct Item {
        QComboBox* list;
        int index;
        const char* text;
    };
    for (const Item& i :
         {Item{form.ComboBox2, 0, "vkNone"}, Item{form.ComboBox2, 20, "vkSnapshot"}, Item{form.ComboBox2, 59, "vkZ"},
          Item{form.ComboBox2, 60, "vkNumpad0"}, Item{form.ComboBox2, 78, "VkF3"}, Item{form.ComboBox3, 78, "VkF3"},
          Item{form.ComboBox2, 99, "vkF24"}, Item{form.ComboBox2, 101, "vkScroll"},
          Item{form.ComboBox3, 101, "vkScrollLock"}, Item{form.ComboBox3, 102, "vkApps"}})
        EXPECT_EQ(i.list->itemText(i.index), i.text) << i.index;
    EXPECT_EQ(form.ComboBox2->count(), 103);
    EXPECT_EQ(form.ComboBox3->count(), 103);
    EXPECT_EQ(form.ComboBox2->currentIndex(), 20);
    EXPECT_EQ(form.ComboBox3->currentIndex(), 101);
}

TEST_F(SettingsWindowTest, RectEditsRefuseTypedNonDigitsButTakePastes)
{
    form.show();
    form.PageControl1->setCurrentIndex(1);
    for (QLineEdit* e : {form.Edit1, form.Edit3, form.Edit4, form.Edit5}) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, "1a-2 b3.");
        EXPECT_EQ(e->text(), "123");
        QApplication::clipboard()->setText("-5x");
        QTest::keySequence(e, QKeySequence::Paste);
        EXPECT_EQ(e->text(), "123-5x");
        for (int i = 0; i < 6; ++i) QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "") << "may be emptied";
    }
    form.Edit2->setFocus();
    QTest::keyClicks(form.Edit2, "a-1");
    EXPECT_EQ(form.Edit2->text(), "a-1") << "the folder edit takes anything";
}

TEST_F(SettingsWindowTest, FormCreateLoadsThenBindsBothHotkeys)
{
    host.onLoad = [this] {
        form.ComboBox2->setCurrentIndex(5);
        form.ComboBox3->setCurrentIndex(-1);
    };
    form.FormCreate();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"load", "rebind 0 5", "rebind 1 -1"}));
}

TEST_F(SettingsWindowTest, HotkeyListsRebindOnlyWhenTheUserPicksAnotherEntry)
{
    form.FormCreate();
    host.calls.clear();
    form.ComboBox2->setCurrentIndex(30);  // from code: no rebinding
    form.ComboBox3->setCurrentIndex(40);
    EXPECT_TRUE(host.calls.empty());

    form.show();
    QTest::keyClick(form.ComboBox2, Qt::Key_Down);  // user picks 31
    QTest::keyClick(form.ComboBox3, Qt::Key_Up);    // user picks 39
    EXPECT_EQ(host.calls, (std::vector<std::string>{"rebind 0 31", "rebind 1 39"}));

    host.calls.clear();
    emit form.ComboBox2->activated(31);  // the same entry picked again
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsWindowTest, DefaultResetsOnlyTheFourRectFields)
{
    form.Edit4->setText("7");
    form.Edit5->setText("");
    form.Edit1->setText("-1");
    form.Edit3->setText("x");
    form.CheckBox6->setChecked(false);
    form.Button4->click();
    EXPECT_EQ(form.Edit4->text(), "0");
    EXPECT_EQ(form.Edit5->text(), "0");
    EXPECT_EQ(form.Edit1->text(), "300");
    EXPECT_EQ(form.Edit3->text(), "300");
    EXPECT_FALSE(form.CheckBox6->isChecked());
    EXPECT_TRUE(form.CheckBox7->isChecked());
}

TEST_F(SettingsWindowTest, RunAtStartupFollowsEveryChangeAndShowsFailures)
{
    form.CheckBox5->click();
    form.CheckBox5->setChecked(true);   // no change: no action
    form.CheckBox5->setChecked(false);  // from code: runs too
    EXPECT_EQ(host.calls, (std::vector<std::string>{"autostart 1", "autostart 0"}));
    EXPECT_TRUE(host.errors.empty());

    host.autostartFails = true;
    form.CheckBox5->click();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Failed to set data for 'autostart entry'");
    EXPECT_TRUE(form.CheckBox5->isChecked()) << "the box keeps its new state";
}

TEST_F(SettingsWindowTest, UntickingDrawRectBorderHidesTheRingAtOnce)
{
    form.CheckBox7->click();
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide ring"});
    form.CheckBox7->click();
    EXPECT_EQ(host.calls.size(), 1u) << "ticking shows nothing until the next tracking tick";
    form.CheckBox7->setChecked(false);  // as loading an off value does
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide ring", "hide ring"}));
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
    const QString program = QString::fromStdString(ProgramFolder());
    const Case cases[] = {
        {"MissingFolderOpensWithNoSelection", "%program%/no such folder/", "", "/tmp/shots", "/tmp/shots/"},
        {"ProgramTokenInAnyCase", "%PrOgRaM%", program, program + "/screenshots", program + "/screenshots/"},
        {"CancelKeepsTheText", "%program%/screenshots/", "", "", "%program%/screenshots/"},
        {"RootGetsASecondSeparator", "/", "/", "/", "//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, initial;
        form.BrowseForFolder = [&](const QString& t, const QString& i) {
            title = t;
            initial = i;
            return c.chosen;
        };
        form.Edit2->setText(c.text);
        form.Button1->click();
        EXPECT_EQ(title, "Select screenshot directory");
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(form.Edit2->text(), c.result);
    }
}

TEST_F(SettingsWindowTest, CloseHidesTheWindowKeepingItsState)
{
    form.show();
    form.Edit1->setText("123");
    form.Button3->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Edit1->text(), "123");
}

TEST_F(SettingsWindowTest, CheckForUpdatesOnlyShowsItsBalloon)
{
    form.show();
    form.Button5->click();
    EXPECT_TRUE(host.calls.empty());

    EXPECT_EQ(form.BalloonHint1->Delay.interval(), 100);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.Button5, &enter);
    EXPECT_TRUE(form.BalloonHint1->Delay.isActive());
    QTest::qWait(250);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "<b>Notice</b><br>This function will be avable in next version!");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.Button5, &leave);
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
    for (int i = 0; i < form.ComboBox1->count(); ++i) texts << form.ComboBox1->itemText(i);
    EXPECT_EQ(texts, QStringList({"", "", "Twin (a.sxcu)", "Twin (b.sxcu)", "Zipline"}));

    struct Case {
        QString picked;
        QString shown;  // the selected item's text
    };
    const Case cases[] = {
        {"z.sxcu", "Zipline"},
        {"b.sxcu", "Twin (b.sxcu)"},
        {"asker.sxcu", "Asker (unusable)"},
        {"gone.sxcu", "gone.sxcu (missing)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        form.setUploaders(found);  // a refresh keeps the pick
        form.selectUploader(c.picked);
        form.setUploaders(found);
        EXPECT_EQ(form.ComboBox1->currentText(), c.shown);
        EXPECT_EQ(form.selectedUploader(), c.picked);
    }
    // A built-in host picked: no uploader, and a refresh leaves it.
    form.ComboBox1->setCurrentIndex(1);
    form.setUploaders({});
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(form.selectedUploader(), "");
    EXPECT_EQ(form.ComboBox1->count(), 2);
}

TEST_F(SettingsWindowTest, BadRectFieldIsMarkedUntilCleared)
{
    const QColor normal = form.Edit1->palette().color(QPalette::Base);
    form.MarkBadRectField("Height");
    EXPECT_NE(form.Edit3->palette().color(QPalette::Base), normal);
    form.MarkBadRectField("X");  // only one field is marked at a time
    EXPECT_EQ(form.Edit3->palette().color(QPalette::Base), normal);
    EXPECT_NE(form.Edit4->palette().color(QPalette::Base), normal);
    form.ClearRectFieldMarks();
    EXPECT_EQ(form.Edit4->palette().color(QPalette::Base), normal);
}

TEST_F(SettingsWindowTest, TakesASelectionIntoTheRectFields)
{
    form.TakeSelection(-4, 5, 300, 200);
    EXPECT_EQ(form.Edit4->text(), "-4");
    EXPECT_EQ(form.Edit5->text(), "5");
    EXPECT_EQ(form.Edit1->text(), "300");
    EXPECT_EQ(form.Edit3->text(), "200");
    form.ShowAgain();
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
