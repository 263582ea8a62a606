#pragma once
// The program's options: one plain value holding every key of config.ini the
// program reads, with the defaults a missing or bad key takes. The tray
// program owns the one live copy; the settings window and the tray menu show
// and edit it, and captures, tracking and uploads are handed what they need.

#include <string>

// The server index of a custom uploader (the server list lists them after the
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

// Screen folder of a portable copy when config.ini names none; "%program%"
// is expanded at use. An installed copy uses the pictures folder instead.
inline constexpr const char* kDefaultScreenDir = "%program%/screenshots/";

struct Options {
    // [settings]
    std::string screenDir = kDefaultScreenDir;  // unexpanded
    // 0, 1: the built-in hosts; kUploaderServer: the uploader named by
    // `uploader`; -1: none.
    int server = 0;
    bool showWindow = true;
    bool copyLink = false;
    int desktopKey = 20;  // hotkey list index, -1 none
    int windowKey = 101;
    int regionKey = 0;  // the region hotkey's list index; 0 (vkNone): no key
    bool showTaskbar = false;
    bool startWindows = true;  // the autostart entry
    bool drawCursor = false;
    // Upload results and errors as desktop notifications instead of the
    // link window and message boxes, where a notification service runs.
    bool notify = false;
    // What a screen capture takes (platform/MonitorChoice.h): "" the usual
    // one (X11: the primary monitor), "primary", "pointer", "all" or a
    // monitor's name. Read only, like [upload]: never written back.
    std::string screenMonitor;

    // [rect]. The rectangle is kept as the text of its fields: the tracking
    // reads what the user typed, and a text that is not an integer is
    // reported there (and makes a save fail).
    bool followMouse = true;
    std::string rectX = "0", rectY = "0", rectWidth = "300", rectHeight = "300";
    bool drawBorder = true;

    // [general]
    int jpegQuality = 80;  // percent, 10..100
    bool jpeg = true;      // the file type: JPEG, else BMP
    bool uploadScreen = false;
    bool copyImage = false;  // each capture's picture onto the clipboard as PNG

    // [upload]
    std::string uploader;  // server 2's uploader, by its file name in the uploaders folder
    std::string server0Host = kDefaultServer0Host, server1Host = kDefaultServer1Host;  // "host" or "host:port"
    int uploadTimeout = kDefaultUploadTimeout;                // seconds without a byte; 0: no limit
    int uploadConnectTimeout = kDefaultUploadConnectTimeout;  // connect and TLS handshake; 0: no limit
    std::string uploadCaFile;  // PEM certificates trusted besides the system's; empty: none
    // An upload fails when it moves under this many bytes a second on average
    // over the window's seconds; 0 in either: no such limit.
    int uploadMinSpeed = kDefaultUploadMinSpeed;
    int uploadSpeedWindow = kDefaultUploadSpeedWindow;

    // [history]
    int historyKeepDays = 0;  // rows older than this many days go; 0: kept forever

    // The host name of a built-in server; empty for any other index.
    std::string serverHost(int index) const
    {
        return index == 0 ? server0Host : index == 1 ? server1Host : std::string();
    }
};
