#pragma once
// What the program driver needs from the display session a test runs in
// (X11 under tests/x11/with-xvfb, Wayland under tests/wayland/with-sway):
// the environment the programs get, the running program's bus name there,
// the clipboard, the tray icon, key presses and message boxes. Where a
// session cannot do a thing (no key injection on Wayland), it fails the
// test that asks, rather than pretending.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class DesktopSession {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    virtual ~DesktopSession() = default;
    // Variables the programs run from `folder` get on top of the test's own.
    virtual Environment programEnvironment(const std::filesystem::path& folder) const = 0;
    virtual std::string busName() const = 0;
    virtual std::string clipboard() const = 0;
    virtual bool trayIconShown() const = 0;
    // Key names as xdotool takes them ("Print", "Down Down Return").
    virtual void pressKeys(const std::string& keys) const = 0;
    virtual bool messageBoxShown() const = 0;
    // The text of the program's open message box; empty when none is read.
    virtual std::string messageBoxText() const = 0;
};
