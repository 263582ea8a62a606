#pragma once
#include <memory>
#include <string>

class DisplaySystem;
class TrayProgram;
class SplashScreen;
class SettingsWindow;
class LinkWindow;
class SelectionScreen;

// The program's windows, created once at start in a fixed order and kept
// until the end: tray program, splash, settings window (which loads the options
// and binds the hotkeys), link window, selection screen.
class ApplicationShell {
public:
    // On the display system Qt runs on (OpenDisplaySystem).
    explicit ApplicationShell(const std::string& iniPath);
    ~ApplicationShell();

    std::unique_ptr<DisplaySystem> display;  // first made, last gone
    std::unique_ptr<TrayProgram> trayProgram;
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<SettingsWindow> settingsWindow;
    std::unique_ptr<LinkWindow> linkWindow;
    std::unique_ptr<SelectionScreen> selectionScreen;

    // Shows the splash; the tray icon follows at its 50th tick.
    void start();
};
