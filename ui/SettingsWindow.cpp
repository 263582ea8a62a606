/*
 * Builds the settings window from controls at fixed places and ties them to one Options object.
 * showOptions() copies options_ into the controls, and the connections of bindControls() write
 * control changes back, whether the user or code made them. Those connections come before the
 * controls' own actions, and optionsChanged comes last, so a click first updates options_, then
 * acts through host_, then is reported. The server list holds two fixed hosts followed by the
 * uploaders, which are listed anew each time the window is shown. Hotkeys go through rebind(),
 * which remembers in boundIndex_ what was bound.
 */
#include "ui/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <exception>

#include "common/ProgramFolderToken.h"
#include "platform/DisplaySystem.h"
#include "platform/ProgramFolder.h"
#include "platform/ScreenPicture.h"
#include "region/SelectionScreen.h"
#include "settings/Options.h"
#include "ui/BalloonHint.h"
#include "ui/DigitsOnly.h"
#include "ui/FormFont.h"
#include "ui/HotKeyListTexts.h"

namespace {

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    // Sizes the label to its text in the font inherited from the parent, so the form font has to
    // be set on the window before any label is made.
    l->adjustSize();
    return l;
}

// Returns the control with its own type, so it can be created, placed and stored in one
// expression. The position is relative to the parent.
template <class W>
W* control(W* w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

QCheckBox* checkBox(QWidget* parent, const char* text, int x, int y, int width, bool on = false)
{
    auto* c = control(new QCheckBox(QString::fromLatin1(text), parent), x, y, width, 17);
    // Set before anything is connected, so the starting state runs no action and writes no option.
    c->setChecked(on);
    return c;
}

QPushButton* button(QWidget* parent, const char* text, int x, int y, int width, int height)
{
    auto* b = control(new QPushButton(QString::fromLatin1(text), parent), x, y, width, height);
    b->setAutoDefault(false);
    return b;
}

QComboBox* pickList(QWidget* parent, const QStringList& items, int selected, int x, int y, int width)
{
    auto* c = control(new QComboBox(parent), x, y, width, 21);
    c->setEditable(false);
    c->addItems(items);
    // Needed even for -1: adding entries to an empty list makes the first one current, and this
    // line takes that back.
    c->setCurrentIndex(selected);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* text, int x, int y, int width)
{
    return control(new QLineEdit(QString::fromLatin1(text), parent), x, y, width, 21);
}

QLineEdit* digitsEdit(QWidget* parent, const char* text, int x, int y)
{
    QLineEdit* e = edit(parent, text, x, y, 57);
    makeDigitsOnly(e);
    return e;
}

QString expandProgramFolder(const QString& text)
{
    // The leading :: reaches the global function with two arguments; inside this namespace the
    // plain name finds only the helper itself.
    return QString::fromStdString(::expandProgramFolder(text.toStdString(), programFolder()));
}

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, and the hints after it bring back only
// the title and Close.
SettingsWindow::SettingsWindow(SettingsWindowHost& host, Options& options, DisplaySystem& display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host),
      options_(options),
      display_(display)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFont(formFont());
    display_.windows().keepOffTaskbar(*this);
    // The controls sit at fixed coordinates and no layout moves them, so the window must not be
    // resized.
    setFixedSize(454, 276);
    // On a 1920 by 1080 screen at the origin the centre is (959, 539), and taking off (227, 138)
    // puts the window at (732, 401). Without a primary screen the window system chooses the place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(454 / 2, 276 / 2));

    closeButton = button(this, "Close", 319, 240, 127, 25);
    // Beside Close rather than on a page: it applies to every kind of message.
    notifyBox = checkBox(this, "Notify instead of showing boxes", 12, 244, 200);
    pages = control(new QTabWidget(this), 8, 4, 438, 225);
    // Made without a parent: addTab() takes the page over. This happens before the pages are
    // filled, so their controls inherit the window's font.
    mainPage = new QWidget;
    rectPage = new QWidget;
    pages->addTab(mainPage, QStringLiteral("Main"));
    pages->addTab(rectPage, QStringLiteral("Rect Capture"));
    pages->setCurrentIndex(0);
    buildMainPage();
    buildRectPage();
    setTabOrder();
    markUnavailable();

    updatesHint = new BalloonHint(100, this);
    updatesHint->attach(updatesButton, QStringLiteral("Notice|This function will be avable in next version!"));

    // Gives an empty string when the user cancels, which browseScreenFolder() takes as no change.
    browseForFolder = [this](const QString& title, const QString& initial) {
        return QFileDialog::getExistingDirectory(this, title, initial,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    };

    // Qt runs slots in the order they were connected, so this call has to stay above the
    // connections that follow.
    bindControls();
    connect(browseButton, &QPushButton::clicked, this, &SettingsWindow::browseScreenFolder);
    connect(selectByHandButton, &QPushButton::clicked, this, &SettingsWindow::selectByHand);
    connect(closeButton, &QPushButton::clicked, this, &SettingsWindow::closeClicked);
    connect(defaultRectButton, &QPushButton::clicked, this, &SettingsWindow::restoreDefaultRect);
    // Check boxes run their action on every change of state, from code too.
    connect(autostartBox, &QCheckBox::toggled, this, &SettingsWindow::autostartToggled);
    connect(drawBorderBox, &QCheckBox::toggled, this, &SettingsWindow::drawBorderToggled);
    // Lists run theirs only when the user picks an entry.
    connect(screenKeyList, &QComboBox::activated, this, &SettingsWindow::screenKeyPicked);
    connect(windowKeyList, &QComboBox::activated, this, &SettingsWindow::windowKeyPicked);
    connect(regionKeyList, &QComboBox::activated, this, &SettingsWindow::regionKeyPicked);
    // After each control's own handler, so that the change has been made.
    for (QComboBox* list : findChildren<QComboBox*>())
        connect(list, &QComboBox::activated, this, &SettingsWindow::optionsChanged);
    // Also covers buttons that fill in fields. "Default" changes four texts from code, which does
    // not fire editingFinished, so the click is what reports them.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::clicked, this, &SettingsWindow::optionsChanged);
    // Typing 125 writes "1", "12" and "125" to options_ through textChanged, but is reported once,
    // when Enter is pressed or the field loses the focus.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        connect(field, &QLineEdit::editingFinished, this, &SettingsWindow::optionsChanged);
}

void SettingsWindow::bindControls()
{
    // Before the controls' own actions, so that those see the edited options.
    const auto text = [this](QLineEdit* field, std::string Options::*key) {
        // The member pointer is captured by copy because the connection outlives this call. Texts
        // are stored as typed, so a number field can be empty or half written in options_.
        connect(field, &QLineEdit::textChanged, this, [this, key](const QString& t) {
            options_.*key = t.toStdString();
            emit optionsEdited();
        });
    };
    text(screenFolderEdit, &Options::screenDir);
    text(rectXEdit, &Options::rectX);
    text(rectYEdit, &Options::rectY);
    text(rectWidthEdit, &Options::rectWidth);
    text(rectHeightEdit, &Options::rectHeight);
    const auto box = [this](QCheckBox* b, bool Options::*key) {
        // Fires only when the state really changes; setting a box to the value it already has
        // writes nothing.
        connect(b, &QCheckBox::toggled, this, [this, key](bool on) {
            options_.*key = on;
            emit optionsEdited();
        });
    };
    box(showWindowBox, &Options::showWindow);
    box(copyLinkBox, &Options::copyLink);
    box(showTaskbarBox, &Options::showTaskbar);
    box(autostartBox, &Options::startWindows);
    box(showCursorBox, &Options::drawCursor);
    box(notifyBox, &Options::notify);
    box(followMouseBox, &Options::followMouse);
    box(drawBorderBox, &Options::drawBorder);
    connect(screenKeyList, &QComboBox::currentIndexChanged, this, [this](int i) { options_.desktopKey = i; });
    connect(windowKeyList, &QComboBox::currentIndexChanged, this, [this](int i) { options_.windowKey = i; });
    connect(regionKeyList, &QComboBox::currentIndexChanged, this, [this](int i) { options_.regionKey = i; });
    // Runs on changes from code as well, including those made while setUploaders() rebuilds the
    // list.
    connect(serverList, &QComboBox::currentIndexChanged, this, &SettingsWindow::serverPicked);
}

void SettingsWindow::serverPicked(int index)
{
    // Every uploader is server 2; which one is kept by its file name.
    if (index >= kUploaderServer) {
        // Entry 4, for example, gives server 2 and the file name stored with that entry. Entry 1
        // gives server 1 and leaves the uploader's name alone.
        options_.server = kUploaderServer;
        options_.uploader = serverList->itemData(index).toString().toStdString();
    } else {
        options_.server = index;
    }
}

void SettingsWindow::showOptions()
{
    const Options shown = options_;  // the controls write back as they change
    const auto set = [](QLineEdit* field, const std::string& t) { field->setText(QString::fromStdString(t)); };
    setServerHosts(QString::fromStdString(shown.server0Host), QString::fromStdString(shown.server1Host));
    set(screenFolderEdit, shown.screenDir);
    if (shown.server == kUploaderServer)
        selectUploader(QString::fromStdString(shown.uploader));
    else
        serverList->setCurrentIndex(shown.server >= 0 && shown.server < kUploaderServer ? shown.server : -1);
    options_.uploader = shown.uploader;  // kept for a later pick of server 2
    showWindowBox->setChecked(shown.showWindow);
    copyLinkBox->setChecked(shown.copyLink);
    // A stored index outside the list shows as no selection. With 103 entries, 102 is the last one
    // accepted and 103 becomes -1.
    const auto select = [](QComboBox* list, int i) { list->setCurrentIndex(i >= 0 && i < list->count() ? i : -1); };
    select(screenKeyList, shown.desktopKey);
    select(windowKeyList, shown.windowKey);
    select(regionKeyList, shown.regionKey);
    showTaskbarBox->setChecked(shown.showTaskbar);
    // If this changes the box, autostartToggled() runs and hands the new value to the host.
    // Unchecking drawBorderBox below hides the ring in the same way.
    autostartBox->setChecked(shown.startWindows);
    showCursorBox->setChecked(shown.drawCursor);
    notifyBox->setChecked(shown.notify);
    followMouseBox->setChecked(shown.followMouse);
    set(rectXEdit, shown.rectX);
    set(rectYEdit, shown.rectY);
    set(rectWidthEdit, shown.rectWidth);
    set(rectHeightEdit, shown.rectHeight);
    drawBorderBox->setChecked(shown.drawBorder);
}

void SettingsWindow::buildMainPage()
{
    mainGroup = control(new QGroupBox(QStringLiteral(" Main Options "), mainPage), 3, 1, 424, 193);
    QWidget* g = mainGroup;
    serverLabel = label(g, "Server:", 12, 20);
    // The two empty entries hold places 0 and 1 for the host names that setServerHosts() fills in;
    // uploaders follow from place 2.
    serverList = pickList(g, {QString(), QString()}, -1, 12, 36, 189);
    screenFolderLabel = label(g, "Screen folder:", 12, 64);
    screenFolderEdit = edit(g, "", 12, 80, 157);
    browseButton = button(g, "...", 175, 80, 25, 21);
    showCursorBox = checkBox(g, "Show cursor", 12, 111, 85);
    updatesButton = button(g, "Check For Updates", 12, 157, 117, 25);
    settingsLabel = label(g, "Settings:", 224, 16);
    // Widened a little (194, 125, 145 in the original layout) so the
    // captions fit in the form font.
    showWindowBox = checkBox(g, "Show window with uploaded pic link", 224, 32, 198);
    copyLinkBox = checkBox(g, "Copy link to clipboard", 224, 55, 127);
    screenKeyLabel = label(g, "Screen HKey:", 224, 83);
    // The indexes 20, 101 and 0 of the three key lists are only what they show until showOptions()
    // runs. Nothing is connected yet, so they neither bind a key nor reach options_.
    screenKeyList = pickList(g, hotKeyListTexts(HotKeyList::Screen), 20, 304, 80, 105);
    windowKeyLabel = label(g, "Window HKey:", 224, 110);
    windowKeyList = pickList(g, hotKeyListTexts(HotKeyList::Window), 101, 304, 107, 105);
    regionKeyLabel = label(g, "Region HKey:", 12, 137);
    regionKeyList = pickList(g, hotKeyListTexts(HotKeyList::Screen), 0, 92, 134, 105);
    showTaskbarBox = checkBox(g, "Show taskbar on screenshot", 224, 138, 161);
    autostartBox = checkBox(g, "Run with windows startup", 224, 161, 147);
}

void SettingsWindow::buildRectPage()
{
    rectGroup = control(new QGroupBox(QStringLiteral(" Rect Settings "), rectPage), 3, 0, 424, 194);
    QWidget* g = rectGroup;
    rectXLabel = label(g, "X:", 16, 21);
    // The texts 0, 0, 300 and 300 on this page are the same that restoreDefaultRect() puts back,
    // so a change has to be made in both places.
    rectXEdit = digitsEdit(g, "0", 16, 36);
    rectWidthLabel = label(g, "Width:", 92, 21);
    rectWidthEdit = digitsEdit(g, "300", 92, 36);
    rectYLabel = label(g, "Y:", 16, 63);
    rectYEdit = digitsEdit(g, "0", 16, 79);
    rectHeightLabel = label(g, "Height:", 92, 63);
    rectHeightEdit = digitsEdit(g, "300", 92, 79);
    selectByHandButton = button(g, "Select by hand", 16, 114, 133, 23);
    defaultRectButton = button(g, "Default", 16, 151, 133, 23);
    rectSettingsLabel = label(g, "Settings:", 224, 16);
    followMouseBox = checkBox(g, "Follow Mouse", 224, 32, 85, true);
    drawBorderBox = checkBox(g, "Draw Rect Border", 224, 55, 106, true);  // 105, widened to fit
}

void SettingsWindow::markUnavailable()
{
    // Only the enabled state and the tool tip change below. The checked states and options_ stay
    // as they are, so a choice is kept even where the display cannot carry it out.
    const DisplayAbilities can = display_.abilities();
    if (!can.globalPointer) {
        followMouseBox->setEnabled(false);
        followMouseBox->setToolTip(
            QStringLiteral("Not available on Wayland: programs are not told where the pointer is "
                           "over other windows. Rect Capture uses X and Y."));
    }
    if (!can.overlayWindows) {
        drawBorderBox->setEnabled(false);
        drawBorderBox->setToolTip(
            QStringLiteral("Not available on Wayland: a program cannot place a window over "
                           "other programs, so the ring cannot be shown."));
    }
    if (!can.cursorInCaptures) {
        showCursorBox->setEnabled(false);
        showCursorBox->setToolTip(
            QStringLiteral("Not available through the desktop's screenshot portal: it decides by itself "
                           "whether the pointer is in the picture."));
    }
    if (!can.keyGrabs) {
        const QString why = QStringLiteral(
            "Wayland has no global hotkeys for programs: bind \"tarnwick capture "
            "screen\" and \"tarnwick capture window\" in the desktop's keyboard "
            "settings.");
        // The three lists share one reason, which serves as their tool tip and as the text of the
        // note. The note is created only in this case.
        for (QComboBox* list : {screenKeyList, windowKeyList, regionKeyList}) {
            list->setEnabled(false);
            list->setToolTip(why);
        }
        hotKeyNote = new QLabel(why, this);
        hotKeyNote->setObjectName(QStringLiteral("hotKeyNote"));
        hotKeyNote->setWordWrap(true);
        hotKeyNote->setGeometry(8, 232, 305, 40);
    }
}

void SettingsWindow::setTabOrder()
{
    const QList<QWidget*> chain = {
        closeButton,
        pages,
        // "Main" page
        autostartBox,
        showTaskbarBox,
        copyLinkBox,
        showWindowBox,
        serverList,
        screenFolderEdit,
        browseButton,
        screenKeyList,
        windowKeyList,
        showCursorBox,
        notifyBox,
        regionKeyList,
        updatesButton,
        // "Rect Capture" page
        rectWidthEdit,
        rectHeightEdit,
        rectXEdit,
        rectYEdit,
        selectByHandButton,
        followMouseBox,
        defaultRectButton,
        drawBorderBox,
    };
    // Links neighbours in pairs from front to back, each call placing the second widget after the
    // first, so 23 widgets take 22 calls. The class name is needed because this method hides the
    // static one of QWidget. Both pages must have been built by now.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SettingsWindow::loadOptions()
{
    refreshUploaders();  // before the options select one of them
    host_.loadSettings();
    // Read after loadSettings(), so the keys bound are those the lists show once it is done. Calls
    // rebind() directly, without comparing with boundIndex_, so every key is bound even if its
    // index is unchanged. Items 0, 1 and 2 are the screen, window and region keys.
    rebind(0, screenKeyList->currentIndex());
    rebind(1, windowKeyList->currentIndex());
    rebind(2, regionKeyList->currentIndex());
}

void SettingsWindow::setServerHosts(const QString& server0, const QString& server1)
{
    // Entries 0 and 1 are there from the start, and setUploaders() removes only from entry 2 on.
    // Changing their text leaves the selection alone.
    serverList->setItemText(0, server0);
    serverList->setItemText(1, server1);
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    // Done on every show, so uploaders added or removed while the window was hidden are noticed
    // before it appears.
    refreshUploaders();
    QWidget::showEvent(event);
}

void SettingsWindow::refreshUploaders()
{
    // Without a listing function the entries stay as they are.
    if (listUploaders) setUploaders(listUploaders());
}

void SettingsWindow::setUploaders(const std::vector<UploaderEntry>& found)
{
    // Remembered before the entries go: removing the current one can make the list move to
    // another, and serverPicked() would write that to options_. Selecting the remembered file at
    // the end puts it right. It is empty when a fixed server or nothing is selected.
    const QString picked = selectedUploader();
    uploaders_ = found;
    while (serverList->count() > kUploaderServer) serverList->removeItem(kUploaderServer);
    // Only usable uploaders are counted, so a name shared with an unusable one gets no addition.
    QStringList names;
    for (const UploaderEntry& e : found)
        if (e.usable()) names << e.displayName;
    for (const UploaderEntry& e : found) {
        if (!e.usable()) continue;
        const bool shared = names.count(e.displayName) > 1;
        // Two usable uploaders both named "Files", from files "one" and "two", appear as "Files
        // (one)" and "Files (two)". The file name is kept as the entry's data, and later lookups
        // go by it and not by the text.
        serverList->addItem(shared ? QStringLiteral("%1 (%2)").arg(e.displayName, e.fileName) : e.displayName,
                            e.fileName);
    }
    // If the picked file has gone or become unusable, this adds an entry that says so, and the
    // user's choice is not silently swapped for another.
    if (!picked.isEmpty()) selectUploader(picked);
}

void SettingsWindow::selectUploader(const QString& fileName)
{
    if (fileName.isEmpty()) {
        serverList->setCurrentIndex(-1);
        return;
    }
    // Starts behind the fixed servers, which carry no file name.
    for (int i = kUploaderServer; i < serverList->count(); ++i) {
        if (serverList->itemData(i).toString() == fileName) {
            serverList->setCurrentIndex(i);
            return;
        }
    }
    QString text = QStringLiteral("%1 (missing)").arg(fileName);
    // A usable uploader would have been found above, so a match here is a file that exists but
    // cannot be used. It is shown by its display name; without a match the file name is all there
    // is to show.
    for (const UploaderEntry& e : uploaders_)
        if (e.fileName == fileName) text = QStringLiteral("%1 (unusable)").arg(e.displayName);
    // Carries the file name like any other entry, so selectedUploader() and serverPicked() treat
    // it the same. The next setUploaders() removes it and decides afresh.
    serverList->addItem(text, fileName);
    serverList->setCurrentIndex(serverList->count() - 1);
}

QString SettingsWindow::selectedUploader() const
{
    const int i = serverList->currentIndex();
    // Empty for the fixed servers 0 and 1, and for -1 when nothing is selected.
    return i >= kUploaderServer ? serverList->itemData(i).toString() : QString();
}

void SettingsWindow::rebind(int item, int index)
{
    host_.rebindHotKey(item, index);
    // Recorded after the host's call: an exception from it would leave the old index, and picking
    // the same entry again would try once more.
    boundIndex_[item] = index;
}

void SettingsWindow::screenKeyPicked(int index)
{
    // Picking the entry that is already current also fires activated; the comparison keeps the
    // same key from being bound again. The other two lists do likewise.
    if (index != boundIndex_[0]) rebind(0, index);
}

void SettingsWindow::windowKeyPicked(int index)
{
    if (index != boundIndex_[1]) rebind(1, index);
}

void SettingsWindow::regionKeyPicked(int index)
{
    if (index != boundIndex_[2]) rebind(2, index);
}

void SettingsWindow::browseScreenFolder()
{
    const QString expanded = expandProgramFolder(screenFolderEdit->text());
    // The empty test matters because QDir takes an empty path as the current folder, which exists.
    // A folder that is not there starts the dialog without a suggestion.
    const QString initial = !expanded.isEmpty() && QDir(expanded).exists() ? expanded : QString();
    const QString chosen = browseForFolder(QStringLiteral("Select screenshot directory"), initial);
    // The slash makes "/home/me/shots" into "/home/me/shots/". Setting the text also updates
    // options_.screenDir through the connection of bindControls().
    if (!chosen.isEmpty()) screenFolderEdit->setText(chosen + u'/');
}

void SettingsWindow::selectByHand()
{
    // Ends a running rectangle capture before a new rectangle is chosen.
    host_.endRectCapture();
    hide();
    // Give the window system 300 ms to take this window off the screen and
    // let the windows below repaint (ours too) before the screen is frozen;
    // input waits until afterwards.
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    // Timers and repaints go on in this loop, which is what lets the 300 ms run out; only keyboard
    // and mouse events are held back.
    wait.exec(QEventLoop::ExcludeUserInputEvents);

    SelectionScreen* select = host_.selectionScreen();
    QImage picture;
    try {
        // Skipped when there is no selection screen, which leaves the picture null.
        if (select) picture = primaryScreenPicture(display_.screen());
    } catch (...) {
        show();  // the user keeps the settings window, and is told why
        throw;
    }
    // Covers both a missing selection screen and an empty picture. Past this point select cannot
    // be null, because a picture is taken only when there is one.
    if (picture.isNull()) {
        show();
        return;
    }
    select->setPicture(picture);
    select->showModal();
}

void SettingsWindow::closeClicked()
{
    close();
}

void SettingsWindow::restoreDefaultRect()
{
    // Each setText() that changes a field also writes it to options_ through textChanged, so
    // nothing is stored here directly.
    rectXEdit->setText(QStringLiteral("0"));
    rectYEdit->setText(QStringLiteral("0"));
    rectWidthEdit->setText(QStringLiteral("300"));
    rectHeightEdit->setText(QStringLiteral("300"));
}

void SettingsWindow::autostartToggled()
{
    // options_.startWindows already has the new value, as its connection was made first. A failure
    // is shown through the host and goes no further.
    try {
        host_.setAutostart(autostartBox->isChecked());
    } catch (const std::exception& e) {
        host_.showError(QString::fromStdString(e.what()));
    }
}

void SettingsWindow::drawBorderToggled()
{
    // Only switching off acts at once; switching on just leaves the option set.
    if (!drawBorderBox->isChecked()) host_.hideRing();
}

void SettingsWindow::takeSelection(int x, int y, int width, int height)
{
    // The numbers travel as text, since the rectangle options are strings; the fields' own
    // connections store them.
    rectXEdit->setText(QString::number(x));
    rectYEdit->setText(QString::number(y));
    rectWidthEdit->setText(QString::number(width));
    rectHeightEdit->setText(QString::number(height));
}

void SettingsWindow::showAgain()
{
    // Passes through showEvent(), so the uploaders are listed again here too.
    show();
}

void SettingsWindow::markBadRectField(const QString& fieldName)
{
    // Comes first so that at most one field is marked, and so that an unknown name still removes
    // the old mark.
    clearRectFieldMarks();
    // The names must match exactly, capitals included, and without the colon that the labels show.
    QLineEdit* bad = fieldName == u"Width"    ? rectWidthEdit
                     : fieldName == u"Height" ? rectHeightEdit
                     : fieldName == u"X"      ? rectXEdit
                     : fieldName == u"Y"      ? rectYEdit
                                              : nullptr;
    if (!bad) return;
    // Starts from the field's present palette, so only the background changes and the text keeps
    // its colour.
    QPalette p = bad->palette();
    p.setColor(QPalette::Base, QColor(255, 200, 200));
    bad->setPalette(p);
}

void SettingsWindow::clearRectFieldMarks()
{
    // An empty palette sets no colours of its own, so the fields go back to those they inherit.
    for (QLineEdit* e : {rectWidthEdit, rectHeightEdit, rectXEdit, rectYEdit}) e->setPalette(QPalette());
}
