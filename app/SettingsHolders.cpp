/*
 * Carries option values between the Settings interface and the controls that hold them. Window
 * options go through form(), which throws while there is no settings window, so loading or saving
 * them has to wait for it. File type, quality, upload and rectangle mode use the tray menu's items
 * and need no window. The server choice joins the window's list with the uploader name kept in
 * this object.
 */
#include "app/SettingsHolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

#include "app/TrayMenu.h"
#include "ui/SettingsWindow.h"

namespace {
std::string Text(const QLineEdit* e)
{
    return e->text().toStdString();
}
void SetText(QLineEdit* e, const std::string& t)
{
    e->setText(QString::fromStdString(t));
}
// A list index outside the list leaves it without a selection (-1).
void Select(QComboBox* c, int index)
{
    // In a list of 3 entries, 0 to 2 select an entry, while 3 or -1 clears the selection.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}
}  // namespace

// Turns a call made before the window exists, or after its pointer was cleared, into
// std::logic_error instead of a null dereference. setServerHosts tests form3_ itself and so works
// without a window.
SettingsWindow& SettingsHolders::form() const
{
    if (!form3_) throw std::logic_error("settings window not created yet");
    return *form3_;
}

std::string SettingsHolders::screenDir() const
{
    return Text(form().screenFolderEdit);
}
void SettingsHolders::setScreenDir(const std::string& t)
{
    SetText(form().screenFolderEdit, t);
}
int SettingsHolders::server() const
{
    const int i = form().serverList->currentIndex();
    // Entries from kUploaderServer on all count as that one value, whichever uploader is chosen;
    // no selection comes back as -1.
    return i < kUploaderServer ? i : kUploaderServer;
}
void SettingsHolders::setServer(int i)
{
    // The uploader is picked by the name in uploader_, so setUploader has to run before this call.
    // An index below 0 or above kUploaderServer clears the selection.
    if (i == kUploaderServer)
        form().selectUploader(QString::fromStdString(uploader_));
    else
        Select(form().serverList, i >= 0 && i < kUploaderServer ? i : -1);
}
std::string SettingsHolders::uploader() const
{
    // The window's choice wins while an uploader is selected. Otherwise the last name set is
    // returned, so it is not lost while another server is in use.
    return server() == kUploaderServer ? form().selectedUploader().toStdString() : uploader_;
}
bool SettingsHolders::showWindow() const
{
    return form().showWindowBox->isChecked();
}
void SettingsHolders::setShowWindow(bool on)
{
    form().showWindowBox->setChecked(on);
}
bool SettingsHolders::copyLink() const
{
    return form().copyLinkBox->isChecked();
}
void SettingsHolders::setCopyLink(bool on)
{
    form().copyLinkBox->setChecked(on);
}
int SettingsHolders::desktopKey() const
{
    return form().screenKeyList->currentIndex();
}
void SettingsHolders::setDesktopKey(int i)
{
    Select(form().screenKeyList, i);
}
int SettingsHolders::windowKey() const
{
    return form().windowKeyList->currentIndex();
}
void SettingsHolders::setWindowKey(int i)
{
    Select(form().windowKeyList, i);
}
bool SettingsHolders::showTaskbar() const
{
    return form().showTaskbarBox->isChecked();
}
void SettingsHolders::setShowTaskbar(bool on)
{
    form().showTaskbarBox->setChecked(on);
}
bool SettingsHolders::startWindows() const
{
    return form().autostartBox->isChecked();
}
void SettingsHolders::setStartWindows(bool on)
{
    form().autostartBox->setChecked(on);
}
bool SettingsHolders::drawCursor() const
{
    return form().showCursorBox->isChecked();
}
void SettingsHolders::setDrawCursor(bool on)
{
    form().showCursorBox->setChecked(on);
}
bool SettingsHolders::followMouse() const
{
    return form().followMouseBox->isChecked();
}
void SettingsHolders::setFollowMouse(bool on)
{
    form().followMouseBox->setChecked(on);
}
std::string SettingsHolders::rectX() const
{
    // The text comes back as typed, with no check that it is a number; the same holds for the
    // other three rectangle fields.
    return Text(form().rectXEdit);
}
void SettingsHolders::setRectX(const std::string& t)
{
    SetText(form().rectXEdit, t);
}
std::string SettingsHolders::rectY() const
{
    return Text(form().rectYEdit);
}
void SettingsHolders::setRectY(const std::string& t)
{
    SetText(form().rectYEdit, t);
}
std::string SettingsHolders::rectWidth() const
{
    return Text(form().rectWidthEdit);
}
void SettingsHolders::setRectWidth(const std::string& t)
{
    SetText(form().rectWidthEdit, t);
}
std::string SettingsHolders::rectHeight() const
{
    return Text(form().rectHeightEdit);
}
void SettingsHolders::setRectHeight(const std::string& t)
{
    SetText(form().rectHeightEdit, t);
}
bool SettingsHolders::drawBorder() const
{
    return form().drawBorderBox->isChecked();
}
void SettingsHolders::setDrawBorder(bool on)
{
    form().drawBorderBox->setChecked(on);
}

bool SettingsHolders::bitmapMarked() const
{
    return menu_.bitmapItem->isChecked();
}
bool SettingsHolders::jpegMarked() const
{
    return menu_.jpegItem->isChecked();
}
// Checks the chosen item only; the other one is not cleared here.
void SettingsHolders::markFileType(bool jpeg)
{
    (jpeg ? menu_.jpegItem : menu_.bitmapItem)->setChecked(true);
}
void SettingsHolders::markQuality(int q)
{
    menu_.MarkQuality(q);
}
bool SettingsHolders::uploadScreen() const
{
    return menu_.uploadItem->isChecked();
}
void SettingsHolders::setUploadScreen(bool on)
{
    menu_.uploadItem->setChecked(on);
}
bool SettingsHolders::rectCapture() const
{
    return menu_.rectCaptureItem->isChecked();
}

std::string SettingsHolders::serverHost(int i) const
{
    // Only 0 and 1 have a host; any other index, such as -1, gives an empty string.
    return i == 0 ? host0_ : i == 1 ? host1_ : std::string();
}
void SettingsHolders::setServerHosts(const std::string& h0, const std::string& h1)
{
    host0_ = h0;
    host1_ = h1;
    // Hosts set before the window exists are only stored; this class does not pass them on by
    // itself later.
    if (form3_) form3_->setServerHosts(QString::fromStdString(h0), QString::fromStdString(h1));
}
