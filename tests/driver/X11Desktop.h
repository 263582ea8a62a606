#pragma once
// The X11 session of tests/x11/with-xvfb, seen through the standard X tools
// (xwininfo, xdotool, xclip): each program gets a runtime folder and a
// configuration home of its own, its icon docks in trayer, and its message
// boxes are read by selecting their text.
#include <string>
#include <vector>

#include "tests/driver/DesktopSession.h"

// One window of `xwininfo -root -tree`: its id, depth in the tree, WM_CLASS
// text and absolute geometry.
struct TreeWindow {
    std::string id;
    int depth = 0;
    std::string line;
    int x = 0, y = 0, w = 0, h = 0;
};

class X11Desktop : public DesktopSession {
public:
    Environment programEnvironment(const std::filesystem::path& folder) const override;
    std::string busName() const override;
    std::string clipboard() const override;
    bool trayIconShown() const override { return dockedIcon(nullptr); }
    void pressKeys(const std::string& keys) const override;
    bool messageBoxShown() const override;
    std::string messageBoxText() const override;

    static std::vector<TreeWindow> windowTree();
    // The program's window embedded below trayer's window, if any.
    static bool dockedIcon(TreeWindow* icon);
    static size_t visibleProgramWindows();
    // Opens the tray menu with a real click on the icon and waits until it
    // is on screen, so that keys typed next reach it.
    static bool openTrayMenu();
    // The id of the program's visible window titled `title`, brought to the
    // front with the keyboard focus; empty when none shows within `ms`.
    static std::string activateWindow(const std::string& title, int ms = 10000);
};
