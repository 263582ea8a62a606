/*
 * The settings window: builds its two pages at fixed positions, fills the server list with
 * uploaders, and hands actions such as hotkey binding, autostart and rectangle selection to the
 * host. The constructor creates the controls first, then sets the tab order, disables what the
 * display system cannot do, and connects the signals. FormCreate must follow, to load the options
 * and bind the hotkeys. The controls themselves hold the option values; beside them the window
 * remembers the uploaders last listed and the index each hotkey was last bound to.
 */
#include "settings/window/SettingsWindow.h"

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
#include "settings/Settings.h"
#include "settings/window/BalloonHint.h"
#include "settings/window/DigitsOnly.h"
#include "settings/window/HotKeyListTexts.h"
#include "ui/FormFont.h"

namespace {

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Returns the concrete widget type, so a control can be created, placed and stored in its member
// in one expression.
template <class W>
W* control(W* w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

QCheckBox* checkBox(QWidget* parent, const char* text, int x, int y, int width, bool on = false)
{
    auto* c = control(new QCheckBox(QString::fromLatin1(text), parent), x, y, width, 17);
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
    MakeDigitsOnly(e);
    return e;
}

QString expandProgramFolder(const QString& text)
{
    return QString::fromStdString(ExpandProgramFolder(text.toStdString(), ProgramFolder()));
}

}  // namespace

TForm3::TForm3(SettingsWindowHost& host, DisplaySystem& display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host),
      display_(display)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Settings"));
    // Set before any control exists: children inherit the font, and label() sizes itself by it.
    setFont(FormFont());
    display_.windows().keepOffTaskbar(*this);
    setFixedSize(454, 276);
    // On a 1920x1080 screen at the origin the centre is (959, 539), which puts the window at (732,
    // 401). Without a screen the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(454 / 2, 276 / 2));

    Button3 = button(this, "Close", 319, 240, 127, 25);
    PageControl1 = control(new QTabWidget(this), 8, 4, 438, 225);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    // The pages get their parent here, so the controls built on them later inherit the font and
    // are found by findChildren below.
    PageControl1->addTab(TabSheet1, QStringLiteral("Main"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Rect Capture"));
    PageControl1->setCurrentIndex(0);
    buildMainPage();
    buildRectPage();
    setTabOrder();
    markUnavailable();

    BalloonHint1 = new TBalloonHint(100, this);
    BalloonHint1->Attach(Button5, QStringLiteral("Notice|This function will be avable in next version!"));

    // Button1Click calls whatever is stored here, so another chooser can be put in its place. An
    // empty result means that the user cancelled.
    BrowseForFolder = [this](const QString& title, const QString& initial) {
        return QFileDialog::getExistingDirectory(this, title, initial,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    };

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
    // Check boxes run their action on every change of state, from code too.
    connect(CheckBox5, &QCheckBox::toggled, this, &TForm3::CheckBox5Click);
    connect(CheckBox7, &QCheckBox::toggled, this, &TForm3::CheckBox7Click);
    // Lists run theirs only when the user picks an entry.
    connect(ComboBox2, &QComboBox::activated, this, &TForm3::ComboBox2Change);
    connect(ComboBox3, &QComboBox::activated, this, &TForm3::ComboBox3Change);
    // After each control's own handler, so that the change has been made.
    for (QComboBox* list : findChildren<QComboBox*>())
        connect(list, &QComboBox::activated, this, &TForm3::optionsChanged);
    // clicked comes after toggled, so the check box handlers above have run by then. Unlike
    // toggled, it is not sent when code calls setChecked, so loading options does not report a
    // change through it.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::clicked, this, &TForm3::optionsChanged);
    // editingFinished is not sent by setText either; only the user's own editing arrives here.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        connect(field, &QLineEdit::editingFinished, this, &TForm3::optionsChanged);
}

void TForm3::buildMainPage()
{
    GroupBox1 = control(new QGroupBox(QStringLiteral(" Main Options "), TabSheet1), 3, 1, 424, 193);
    QWidget* g = GroupBox1;
    Label1 = label(g, "Server:", 12, 20);
    // Two blank entries hold the places of the fixed servers until setServerHosts names them.
    // Uploaders are added behind them, from kUploaderServer on, and -1 leaves nothing selected.
    ComboBox1 = pickList(g, {QString(), QString()}, -1, 12, 36, 189);
    Label3 = label(g, "Screen folder:", 12, 64);
    Edit2 = edit(g, "", 12, 80, 157);
    Button1 = button(g, "...", 175, 80, 25, 21);
    CheckBox3 = checkBox(g, "Show cursor", 12, 111, 85);
    Button5 = button(g, "Check For Updates", 12, 157, 117, 25);
    Label4 = label(g, "Settings:", 224, 16);
    // Widened a little (194, 125, 145 in the original layout) so the
    // captions fit in the form font.
    CheckBox2 = checkBox(g, "Show window with uploaded pic link", 224, 32, 198);
    CheckBox1 = checkBox(g, "Copy link to clipboard", 224, 55, 127);
    Label2 = label(g, "Screen HKey:", 224, 83);
    // Index 20 is vkSnapshot in the list from HotKeyListTexts; the 101 given to the window list
    // below is vkScrollLock.
    ComboBox2 = pickList(g, HotKeyListTexts(HotKeyList::Screen), 20, 304, 80, 105);
    Label5 = label(g, "Window HKey:", 224, 110);
    ComboBox3 = pickList(g, HotKeyListTexts(HotKeyList::Window), 101, 304, 107, 105);
    CheckBox4 = checkBox(g, "Show taskbar on screenshot", 224, 138, 161);
    CheckBox5 = checkBox(g, "Run with windows startup", 224, 161, 147);
}

void TForm3::buildRectPage()
{
    GroupBox2 = control(new QGroupBox(QStringLiteral(" Rect Settings "), TabSheet2), 3, 0, 424, 194);
    QWidget* g = GroupBox2;
    Label6 = label(g, "X:", 16, 21);
    Edit4 = digitsEdit(g, "0", 16, 36);
    Label8 = label(g, "Width:", 92, 21);
    Edit1 = digitsEdit(g, "300", 92, 36);
    Label7 = label(g, "Y:", 16, 63);
    Edit5 = digitsEdit(g, "0", 16, 79);
    Label9 = label(g, "Height:", 92, 63);
    Edit3 = digitsEdit(g, "300", 92, 79);
    Button2 = button(g, "Select by hand", 16, 114, 133, 23);
    Button4 = button(g, "Default", 16, 151, 133, 23);
    Label10 = label(g, "Settings:", 224, 16);
    CheckBox6 = checkBox(g, "Follow Mouse", 224, 32, 85, true);
    CheckBox7 = checkBox(g, "Draw Rect Border", 224, 55, 106, true);  // 105, widened to fit
}

// Disabling a control leaves its value alone, so the option it holds can still be read.
void TForm3::markUnavailable()
{
    const DisplayAbilities can = display_.abilities();
    if (!can.globalPointer) {
        CheckBox6->setEnabled(false);
        CheckBox6->setToolTip(
            QStringLiteral("Not available on Wayland: programs are not told where the pointer is "
                           "over other windows. Rect Capture uses X and Y."));
    }
    if (!can.overlayWindows) {
        CheckBox7->setEnabled(false);
        CheckBox7->setToolTip(
            QStringLiteral("Not available on Wayland: a program cannot place a window over "
                           "other programs, so the ring cannot be shown."));
    }
    if (!can.keyGrabs) {
        const QString why = QStringLiteral(
            "Wayland has no global hotkeys for programs: bind \"tarnwick capture "
            "screen\" and \"tarnwick capture window\" in the desktop's keyboard "
            "settings.");
        for (QComboBox* list : {ComboBox2, ComboBox3}) {
            list->setEnabled(false);
            list->setToolTip(why);
        }
        HotKeyNote = new QLabel(why, this);
        HotKeyNote->setObjectName(QStringLiteral("HotKeyNote"));
        HotKeyNote->setWordWrap(true);
        // Fits below the tabs, which end at y 229, and left of the Close button, which starts at x
        // 319.
        HotKeyNote->setGeometry(8, 232, 305, 40);
    }
}

// Needs every control to exist, so it runs after both pages are built.
void TForm3::setTabOrder()
{
    const QList<QWidget*> chain = {
        Button3,
        PageControl1,
        // "Main" page
        CheckBox5,
        CheckBox4,
        CheckBox1,
        CheckBox2,
        ComboBox1,
        Edit2,
        Button1,
        ComboBox2,
        ComboBox3,
        CheckBox3,
        Button5,
        // "Rect Capture" page
        Edit1,
        Edit3,
        Edit4,
        Edit5,
        Button2,
        CheckBox6,
        Button4,
        CheckBox7,
    };
    // Each call places the second widget right after the first, so the pairs must be set from the
    // front. The qualified name is needed because this method hides the static one of QWidget.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm3::FormCreate()
{
    refreshUploaders();  // before the options select one of them
    host_.LoadSettings();
    // Setting a list's index from code does not send activated, so the loaded hotkeys have to be
    // bound here.
    rebind(0, ComboBox2->currentIndex());
    rebind(1, ComboBox3->currentIndex());
}

void TForm3::setServerHosts(const QString& server0, const QString& server1)
{
    ComboBox1->setItemText(0, server0);
    ComboBox1->setItemText(1, server1);
}

// Lists the uploaders afresh at each show, so files added or removed while the window was hidden
// are noticed.
void TForm3::showEvent(QShowEvent* event)
{
    refreshUploaders();
    QWidget::showEvent(event);
}

void TForm3::refreshUploaders()
{
    if (ListUploaders) setUploaders(ListUploaders());
}

// Replaces the uploader entries and keeps the user's choice by file name, since indexes shift when
// files come or go. The fixed servers in front are not touched.
void TForm3::setUploaders(const std::vector<UploaderEntry>& found)
{
    // Read before the entries go, because removing the current one moves the selection.
    const QString picked = selectedUploader();
    uploaders_ = found;
    while (ComboBox1->count() > kUploaderServer) ComboBox1->removeItem(kUploaderServer);
    QStringList names;
    for (const UploaderEntry& e : found)
        if (e.usable()) names << e.displayName;
    for (const UploaderEntry& e : found) {
        if (!e.usable()) continue;
        // Two usable uploaders both named "Foo" show as "Foo (a.sxcu)" and "Foo (b.sxcu)"; a name
        // that occurs once stands alone. Unusable files are not counted.
        const bool shared = names.count(e.displayName) > 1;
        ComboBox1->addItem(shared ? QStringLiteral("%1 (%2)").arg(e.displayName, e.fileName) : e.displayName,
                           e.fileName);
    }
    // An empty name would clear the selection in selectUploader, losing a chosen fixed server.
    if (!picked.isEmpty()) selectUploader(picked);
}

void TForm3::selectUploader(const QString& fileName)
{
    if (fileName.isEmpty()) {
        ComboBox1->setCurrentIndex(-1);
        return;
    }
    for (int i = kUploaderServer; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemData(i).toString() == fileName) {
            ComboBox1->setCurrentIndex(i);
            return;
        }
    }
    // The file is not among the usable entries, so an extra entry keeps the choice visible and
    // selectedUploader() still returns its name. If the file is usable at the next refresh, its
    // normal entry takes over, as setUploaders drops this one and selects by file name again.
    QString text = QStringLiteral("%1 (missing)").arg(fileName);
    for (const UploaderEntry& e : uploaders_)
        if (e.fileName == fileName) text = QStringLiteral("%1 (unusable)").arg(e.displayName);
    ComboBox1->addItem(text, fileName);
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
}

// Empty when nothing or one of the fixed servers is selected.
QString TForm3::selectedUploader() const
{
    const int i = ComboBox1->currentIndex();
    return i >= kUploaderServer ? ComboBox1->itemData(i).toString() : QString();
}

// Item 0 is the screen hotkey and item 1 the window hotkey. The index is stored after the host
// call, so an exception from there would leave the old one remembered.
void TForm3::rebind(int item, int index)
{
    host_.RebindHotKey(item, index);
    boundIndex_[item] = index;
}

void TForm3::ComboBox2Change(int index)
{
    // activated is also sent when the user picks the entry already shown; the hotkey is then left
    // alone.
    if (index != boundIndex_[0]) rebind(0, index);
}

void TForm3::ComboBox3Change(int index)
{
    if (index != boundIndex_[1]) rebind(1, index);
}

void TForm3::Button1Click()
{
    const QString expanded = expandProgramFolder(Edit2->text());
    // The dialog starts in the present folder only if that exists. The field may hold the program
    // folder token, so the expanded text is tested.
    const QString initial = !expanded.isEmpty() && QDir(expanded).exists() ? expanded : QString();
    const QString chosen = BrowseForFolder(QStringLiteral("Select screenshot directory"), initial);
    if (!chosen.isEmpty()) Edit2->setText(chosen + u'/');
}

// Hides this window, takes a picture of the screen and hands it to the selection screen. On
// success the window is not shown again here; ShowAgain does that, and TakeSelection receives the
// rectangle.
void TForm3::Button2Click()
{
    host_.EndRectCapture();
    hide();
    // Give the window system 300 ms to take this window off the screen and
    // let the windows below repaint (ours too) before the screen is frozen;
    // input waits until afterwards.
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);

    TFormSelect* select = host_.SelectionScreen();
    QImage picture;
    try {
        // Without a selection screen the picture stays null, so the check below covers both cases
        // and select is not null after it.
        if (select) picture = PrimaryScreenPicture(display_.screen());
    } catch (...) {
        show();  // the user keeps the settings window, and is told why
        throw;
    }
    if (picture.isNull()) {
        show();
        return;
    }
    select->SetPicture(picture);
    select->ShowModal();
}

void TForm3::Button3Click()
{
    close();
}

// The same values as buildRectPage starts with; change both together. The click itself reports the
// change to optionsChanged, as setText does not.
void TForm3::Button4Click()
{
    Edit4->setText(QStringLiteral("0"));
    Edit5->setText(QStringLiteral("0"));
    Edit1->setText(QStringLiteral("300"));
    Edit3->setText(QStringLiteral("300"));
}

// Runs on toggled, so a change made while loading the options reaches the host as well.
void TForm3::CheckBox5Click()
{
    try {
        host_.SetAutostart(CheckBox5->isChecked());
    } catch (const std::exception& e) {
        host_.ShowError(QString::fromStdString(e.what()));
    }
}

// Only switching off needs action at once; switching on does nothing here.
void TForm3::CheckBox7Click()
{
    if (!CheckBox7->isChecked()) host_.HideRing();
}

void TForm3::TakeSelection(int x, int y, int width, int height)
{
    Edit4->setText(QString::number(x));
    Edit5->setText(QString::number(y));
    Edit1->setText(QString::number(width));
    Edit3->setText(QString::number(height));
}

void TForm3::ShowAgain()
{
    show();
}

// Marks at most one field, as earlier marks are cleared first. A name other than the four below
// only clears them.
void TForm3::MarkBadRectField(const QString& fieldName)
{
    ClearRectFieldMarks();
    QLineEdit* bad = fieldName == u"Width"    ? Edit1
                     : fieldName == u"Height" ? Edit3
                     : fieldName == u"X"      ? Edit4
                     : fieldName == u"Y"      ? Edit5
                                              : nullptr;
    if (!bad) return;
    QPalette p = bad->palette();
    p.setColor(QPalette::Base, QColor(255, 200, 200));
    bad->setPalette(p);
}

void TForm3::ClearRectFieldMarks()
{
    // A default palette drops the field's own colours, so it takes those of its parent and the
    // style again.
    for (QLineEdit* e : {Edit1, Edit3, Edit4, Edit5}) e->setPalette(QPalette());
}
