#include "app/SettingsHolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

#include "app/TrayMenu.h"
#include "settings/window/SettingsWindow.h"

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
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}
}  // namespace

TForm3& SettingsHolders::form() const
{
    if (!form3_) throw std::logic_error("settings window not created yet");
    return *form3_;
}

std::string SettingsHolders::screenDir() const
{
    return Text(form().Edit2);
}
void SettingsHolders::setScreenDir(const std::string& t)
{
    SetText(form().Edit2, t);
}
int SettingsHolders::server() const
{
    const int i = form().ComboBox1->currentIndex();
    return i < kUploaderServer ? i : kUploaderServer;
}
void SettingsHolders::setServer(int i)
{
    if (i == kUploaderServer)
        form().selectUploader(QString::fromStdString(uploader_));
    else
        Select(form().ComboBox1, i >= 0 && i < kUploaderServer ? i : -1);
}
std::string SettingsHolders::uploader() const
{
    return server() == kUploaderServer ? form().selectedUploader().toStdString() : uploader_;
}
bool SettingsHolders::showWindow() const
{
    return form().CheckBox2->isChecked();
}
void SettingsHolders::setShowWindow(bool on)
{
    form().CheckBox2->setChecked(on);
}
bool SettingsHolders::copyLink() const
{
    return form().CheckBox1->isChecked();
}
void SettingsHolders::setCopyLink(bool on)
{
    form().CheckBox1->setChecked(on);
}
int SettingsHolders::desktopKey() const
{
    return form().ComboBox2->currentIndex();
}
void SettingsHolders::setDesktopKey(int i)
{
    Select(form().ComboBox2, i);
}
int SettingsHolders::windowKey() const
{
    return form().ComboBox3->currentIndex();
}
void SettingsHolders::setWindowKey(int i)
{
    Select(form().ComboBox3, i);
}
bool SettingsHolders::showTaskbar() const
{
    return form().CheckBox4->isChecked();
}
void SettingsHolders::setShowTaskbar(bool on)
{
    form().CheckBox4->setChecked(on);
}
bool SettingsHolders::startWindows() const
{
    return form().CheckBox5->isChecked();
}
void SettingsHolders::setStartWindows(bool on)
{
    form().CheckBox5->setChecked(on);
}
bool SettingsHolders::drawCursor() const
{
    return form().CheckBox3->isChecked();
}
void SettingsHolders::setDrawCursor(bool on)
{
    form().CheckBox3->setChecked(on);
}
bool SettingsHolders::followMouse() const
{
    return form().CheckBox6->isChecked();
}
void SettingsHolders::setFollowMouse(bool on)
{
    form().CheckBox6->setChecked(on);
}
std::string SettingsHolders::rectX() const
{
    return Text(form().Edit4);
}
void SettingsHolders::setRectX(const std::string& t)
{
    SetText(form().Edit4, t);
}
std::string SettingsHolders::rectY() const
{
    return Text(form().Edit5);
}
void SettingsHolders::setRectY(const std::string& t)
{
    SetText(form().Edit5, t);
}
std::string SettingsHolders::rectWidth() const
{
    return Text(form().Edit1);
}
void SettingsHolders::setRectWidth(const std::string& t)
{
    SetText(form().Edit1, t);
}
std::string SettingsHolders::rectHeight() const
{
    return Text(form().Edit3);
}
void SettingsHolders::setRectHeight(const std::string& t)
{
    SetText(form().Edit3, t);
}
bool SettingsHolders::drawBorder() const
{
    return form().CheckBox7->isChecked();
}
void SettingsHolders::setDrawBorder(bool on)
{
    form().CheckBox7->setChecked(on);
}

bool SettingsHolders::bitmapMarked() const
{
    return menu_.bmp1->isChecked();
}
bool SettingsHolders::jpegMarked() const
{
    return menu_.Jpeg2->isChecked();
}
void SettingsHolders::markFileType(bool jpeg)
{
    (jpeg ? menu_.Jpeg2 : menu_.bmp1)->setChecked(true);
}
void SettingsHolders::markQuality(int q)
{
    menu_.MarkQuality(q);
}
bool SettingsHolders::uploadScreen() const
{
    return menu_.UploadScreenShoot1->isChecked();
}
void SettingsHolders::setUploadScreen(bool on)
{
    menu_.UploadScreenShoot1->setChecked(on);
}
bool SettingsHolders::rectCapture() const
{
    return menu_.RectCapture1->isChecked();
}

std::string SettingsHolders::serverHost(int i) const
{
    return i == 0 ? host0_ : i == 1 ? host1_ : std::string();
}
void SettingsHolders::setServerHosts(const std::string& h0, const std::string& h1)
{
    host0_ = h0;
    host1_ = h1;
    if (form3_) form3_->setServerHosts(QString::fromStdString(h0), QString::fromStdString(h1));
}
