#pragma once
// The live option set. It has no copy of its own: each accessor reads (or
// writes) the one holder of that option at the moment of the call, a control
// of the settings window or a mark of the tray menu. Readers therefore always
// see what the user sees now.

#include <cstdint>
#include <string>

#include "platform/ScreenGeometry.h"

class Settings {
public:
    virtual ~Settings() = default;

    // Settings window, "Main" page.
    virtual std::string screenDir() const = 0;  // screenFolderEdit, unexpanded
    virtual void setScreenDir(const std::string& text) = 0;
    // 0, 1: the built-in hosts; kUploaderServer: the custom uploader named
    // by uploader(); -1 none.
    virtual int server() const = 0;
    virtual void setServer(int index) = 0;  // out of range: no selection
    // Server 2's uploader, by its file name in the uploaders folder. A name
    // set here is selected by setServer(kUploaderServer); read it while
    // server() is kUploaderServer.
    virtual std::string uploader() const = 0;
    virtual void setUploader(const std::string& fileName) = 0;
    virtual bool showWindow() const = 0;  // showWindowBox
    virtual void setShowWindow(bool on) = 0;
    virtual bool copyLink() const = 0;  // copyLinkBox
    virtual void setCopyLink(bool on) = 0;
    virtual int desktopKey() const = 0;         // screenKeyList index, -1 none
    virtual void setDesktopKey(int index) = 0;  // runs no change handler
    virtual int windowKey() const = 0;          // windowKeyList index, -1 none
    virtual void setWindowKey(int index) = 0;
    virtual bool showTaskbar() const = 0;  // showTaskbarBox
    virtual void setShowTaskbar(bool on) = 0;
    virtual bool startWindows() const = 0;      // autostartBox
    virtual void setStartWindows(bool on) = 0;  // a change runs autostartToggled
    virtual bool drawCursor() const = 0;        // showCursorBox
    virtual void setDrawCursor(bool on) = 0;

    // Settings window, "Rect Capture" page. The rectangle is held as text.
    virtual bool followMouse() const = 0;  // followMouseBox
    virtual void setFollowMouse(bool on) = 0;
    virtual std::string rectX() const = 0;  // rectXEdit
    virtual void setRectX(const std::string& text) = 0;
    virtual std::string rectY() const = 0;  // rectYEdit
    virtual void setRectY(const std::string& text) = 0;
    virtual std::string rectWidth() const = 0;  // rectWidthEdit
    virtual void setRectWidth(const std::string& text) = 0;
    virtual std::string rectHeight() const = 0;  // rectHeightEdit
    virtual void setRectHeight(const std::string& text) = 0;
    virtual bool drawBorder() const = 0;      // drawBorderBox
    virtual void setDrawBorder(bool on) = 0;  // a change runs drawBorderToggled

    // Tray menu marks.
    virtual bool bitmapMarked() const = 0;      // bitmapItem
    virtual bool jpegMarked() const = 0;        // jpegItem
    virtual void markFileType(bool jpeg) = 0;   // radio pair: marks one, clears the other
    virtual void markQuality(int quality) = 0;  // marks the quality item of 10..100
    virtual bool uploadScreen() const = 0;      // uploadItem
    virtual void setUploadScreen(bool on) = 0;
    virtual bool rectCapture() const = 0;  // rectCaptureItem, never stored

    // Image host names ("host" or "host:port") shown in serverList.
    virtual std::string serverHost(int index) const = 0;
    virtual void setServerHosts(const std::string& server0, const std::string& server1) = 0;
    // Seconds an upload may wait for its host without a byte; 0: no limit.
    virtual int uploadTimeout() const = 0;
    virtual void setUploadTimeout(int seconds) = 0;
    // Seconds the connect and the TLS handshake may take together; 0: no limit.
    virtual int uploadConnectTimeout() const = 0;
    virtual void setUploadConnectTimeout(int seconds) = 0;
    // PEM file of certificates trusted for https hosts besides the system's; empty: none.
    virtual std::string uploadCaFile() const = 0;
    virtual void setUploadCaFile(const std::string& path) = 0;
    // An upload fails when it moves under this many bytes a second on
    // average over the window's seconds; 0 in either: no such limit.
    virtual int uploadMinSpeed() const = 0;
    virtual void setUploadMinSpeed(int bytesPerSecond) = 0;
    virtual int uploadSpeedWindow() const = 0;
    virtual void setUploadSpeedWindow(int seconds) = 0;
};

// JPEG quality in percent (10..100); 80 until the options are loaded.
extern int JpegQuality;

// The tracked capture rectangle, written only by the tracking tick.
extern ScreenRect CaptureRect;

// The server index of a custom uploader (serverList lists them after the
// two built-in hosts, all under this one index).
inline constexpr int kUploaderServer = 2;

// Built-in image hosts, used when config.ini names none.
inline constexpr const char* kDefaultServer0Host = "upload.example.com";
inline constexpr const char* kDefaultServer1Host = "localhost:8080";
// Upload read timeout in seconds, used when config.ini names none or a bad one.
inline constexpr int kDefaultUploadTimeout = 60;
// Upload connect timeout in seconds, likewise.
inline constexpr int kDefaultUploadConnectTimeout = 120;
inline constexpr int kDefaultUploadMinSpeed = 1024;
inline constexpr int kDefaultUploadSpeedWindow = 30;
