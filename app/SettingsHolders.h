/*
 * Puts the Settings interface in front of live controls: a getter asks the control and a setter
 * changes it, so the user's edits are seen at the next read. The server hosts, upload limits, CA
 * file path and uploader name are held in members instead. Nothing here locks, and Qt widgets may
 * be used only from the GUI thread, so calls that reach a control belong there.
 */
#pragma once
#include "settings/Settings.h"

class SettingsWindow;
class TrayMenu;

// The live option set over its real holders: the settings window's controls
// and the tray menu's marks. Nothing is cached; every call reads or writes
// the control itself.
class SettingsHolders : public Settings {
public:
    // Binds to the caller's pointer variable, not to its present value: the window may be created
    // later, and assigning or clearing that variable takes effect here at once. The variable and
    // the menu must both outlive this object.
    SettingsHolders(SettingsWindow*& form3, TrayMenu& menu) : form3_(form3), menu_(menu) {}

    std::string screenDir() const override;
    void setScreenDir(const std::string& text) override;
    int server() const override;
    void setServer(int index) override;
    std::string uploader() const override;
    // Stores the name only; the window's list follows at the next setServer(kUploaderServer).
    void setUploader(const std::string& fileName) override { uploader_ = fileName; }
    bool showWindow() const override;
    void setShowWindow(bool on) override;
    bool copyLink() const override;
    void setCopyLink(bool on) override;
    int desktopKey() const override;
    void setDesktopKey(int index) override;
    int windowKey() const override;
    void setWindowKey(int index) override;
    bool showTaskbar() const override;
    void setShowTaskbar(bool on) override;
    bool startWindows() const override;
    void setStartWindows(bool on) override;
    bool drawCursor() const override;
    void setDrawCursor(bool on) override;
    bool followMouse() const override;
    void setFollowMouse(bool on) override;
    std::string rectX() const override;
    void setRectX(const std::string& text) override;
    std::string rectY() const override;
    void setRectY(const std::string& text) override;
    std::string rectWidth() const override;
    void setRectWidth(const std::string& text) override;
    std::string rectHeight() const override;
    void setRectHeight(const std::string& text) override;
    bool drawBorder() const override;
    void setDrawBorder(bool on) override;
    // The two marks are read from separate menu items; neither is worked out from the other.
    bool bitmapMarked() const override;
    bool jpegMarked() const override;
    void markFileType(bool jpeg) override;
    void markQuality(int quality) override;
    bool uploadScreen() const override;
    void setUploadScreen(bool on) override;
    // This class has no setter for the mode; it only reports the menu item's mark.
    bool rectCapture() const override;
    std::string serverHost(int index) const override;
    void setServerHosts(const std::string& server0, const std::string& server1) override;
    // The upload values from here on are plain members, so they can be used with no window. They
    // are stored as given, without a range check.
    int uploadTimeout() const override { return uploadTimeout_; }
    void setUploadTimeout(int seconds) override { uploadTimeout_ = seconds; }
    int uploadConnectTimeout() const override { return uploadConnectTimeout_; }
    void setUploadConnectTimeout(int seconds) override { uploadConnectTimeout_ = seconds; }
    std::string uploadCaFile() const override { return uploadCaFile_; }
    void setUploadCaFile(const std::string& path) override { uploadCaFile_ = path; }
    int uploadMinSpeed() const override { return uploadMinSpeed_; }
    void setUploadMinSpeed(int bytesPerSecond) override { uploadMinSpeed_ = bytesPerSecond; }
    int uploadSpeedWindow() const override { return uploadSpeedWindow_; }
    void setUploadSpeedWindow(int seconds) override { uploadSpeedWindow_ = seconds; }

private:
    // Const, yet it returns a window that can be changed, because the controls are not part of
    // this object's own state.
    SettingsWindow& form() const;
    // Not owned; null while there is no settings window.
    SettingsWindow*& form3_;
    TrayMenu& menu_;
    std::string host0_ = kDefaultServer0Host;
    std::string host1_ = kDefaultServer1Host;
    int uploadTimeout_ = kDefaultUploadTimeout;
    int uploadConnectTimeout_ = kDefaultUploadConnectTimeout;
    int uploadMinSpeed_ = kDefaultUploadMinSpeed;
    int uploadSpeedWindow_ = kDefaultUploadSpeedWindow;
    std::string uploadCaFile_;
    std::string uploader_;  // selected by setServer(kUploaderServer)
};
