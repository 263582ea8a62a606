#pragma once
// Drives the real programs for the end-to-end tests, on X11 and on Wayland
// alike: tarnwick and tarnwick-tray copied into a folder of their own (a
// portable copy, so that config.ini and the captures stay there), the tray
// program started with a config and stopped, commands run as a user's shell
// runs them, the bus, the captures, the clipboard and message boxes. What
// differs between the display systems is the session's DesktopSession,
// chosen by WAYLAND_DISPLAY as the programs choose theirs.
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/driver/DesktopSession.h"
#include "tests/fixtures/ScratchFolder.h"

namespace fs = std::filesystem;

class ProgramDriver {
public:
    ProgramDriver();
    // Kills the tray program if it still runs; prints what it wrote to its
    // standard error when the test failed.
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path shots() const { return dir_ / "shots"; }
    DesktopSession& desktop() const { return *desktop_; }

    // config.ini with the screenshot folder in shots() and `extraSettings`
    // after it, in the [settings] section unless they open another.
    void writeConfig(const std::string& extraSettings = "") const;
    // Sets a variable for every program started or run from now on.
    void setEnvironment(const std::string& name, const std::string& value);

    // Starts the tray program as `tarnwick` with no arguments.
    void start();
    // Starts one more copy the same way and returns its process id; the
    // caller waits for it.
    pid_t launch() const;
    pid_t pid() const { return pid_; }
    // The tray program's exit status once it ended by itself, -1 while it runs.
    int waitExit(int ms);
    void kill();
    std::string trayErrors() const;

    struct Command {
        int code = -1;
        std::string out, err;
    };
    struct CommandOptions {
        std::string env;  // for env(1): "NAME=value", "-u NAME"
        std::string program = "tarnwick";
        std::string wrap;  // a command that runs it, e.g. "dbus-run-session --"
    };
    // Runs `program args` from dir() to its end.
    Command run(const std::string& args, const CommandOptions& options) const;
    Command run(const std::string& args) const { return run(args, CommandOptions{}); }

    std::string busName() const { return desktop_->busName(); }
    bool onBus() const;
    bool waitForBus(int ms = 15000) const;
    bool waitForTrayIcon(int ms = 15000) const;
    void pressKeys(const std::string& keys) const { desktop_->pressKeys(keys); }
    std::string clipboard() const { return desktop_->clipboard(); }
    bool messageBoxShown() const { return desktop_->messageBoxShown(); }
    std::string messageBoxText() const { return desktop_->messageBoxText(); }

    // The files in shots(), sorted (capture names sort by capture time).
    std::vector<fs::path> captures() const { return filesIn(shots()); }
    bool waitForCaptures(size_t count, int ms = 10000) const;

private:
    ScratchFolder folder_;
    fs::path dir_ = folder_.path();
    std::unique_ptr<DesktopSession> desktop_;
    DesktopSession::Environment environment_;
    pid_t pid_ = -1;
};
