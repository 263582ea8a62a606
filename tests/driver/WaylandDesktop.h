#pragma once
// The Wayland session of tests/wayland/with-sway, seen through its own tools
// (swaymsg, grim, wl-paste, gdbus): the programs keep the session's runtime
// folder, where the compositor's socket is; the tray icon is the item
// registered with swaybar's watcher. Nothing here injects keys or looks for
// message boxes: a test that asks fails and says so.
#include <QImage>
#include <filesystem>
#include <string>
#include <sys/types.h>

#include "tests/driver/DesktopSession.h"

class ProgramDriver;

class WaylandDesktop : public DesktopSession {
public:
    Environment programEnvironment(const std::filesystem::path&) const override { return {}; }
    std::string busName() const override;
    std::string clipboard() const override;
    bool trayIconShown() const override { return !registeredItem().empty(); }
    void pressKeys(const std::string& keys) const override;
    bool messageBoxShown() const override;
    std::string messageBoxText() const override;

    // A file with-sway staged for the session's user (TW_STAGE).
    static std::filesystem::path staged(const std::string& name);
    // The bus name of the one registered tray item ("" while there is none).
    static std::string registeredItem();
    // The whole output as grim sees it.
    static QImage screenNow();
    // One output alone, in its own pixels (`grim -o NAME`).
    static QImage outputNow(const std::string& name);
    // Starts the staged tw-color-window filled with `rgb` (hex), floating at
    // width x height layout pixels; the caller ends the process.
    static pid_t openColorWindow(const std::string& rgb, int width, int height);
    // A grim that always fails, first on the PATH of the programs `app`
    // runs from now on: a capture that still succeeds did not go through grim.
    static void breakGrim(ProgramDriver& app);
    // Puts the picture on the output through swaybg and waits until it shows.
    static bool showBackground(const QImage& picture, const std::filesystem::path& file);
};

// Mean absolute difference per channel of two pictures of one size; -1 when
// their sizes differ.
double meanDifference(const QImage& a, const QImage& b);
