#pragma once
// The real programs in the Wayland session that tests/wayland/with-sway
// made: the executables it staged (TW_STAGE), each run from a folder of its
// own so that config.ini and the captures stay there, and the session's own
// tools (swaymsg, grim, wl-paste).
#include <QImage>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/WaitFor.h"

namespace fs = std::filesystem;

inline fs::path Staged(const std::string& name)
{
    const char* stage = std::getenv("TW_STAGE");
    return fs::path(stage ? stage : ".") / name;
}

// The whole output as grim sees it.
inline QImage ScreenNow()
{
    const std::string ppm = Shell("grim -t ppm - 2>/dev/null");
    return QImage::fromData(reinterpret_cast<const uchar*>(ppm.data()), int(ppm.size()), "PPM")
        .convertToFormat(QImage::Format_RGB32);
}

// Puts the picture on the output through swaybg and waits until it shows.
inline bool ShowBackground(const QImage& picture, const fs::path& file)
{
    picture.save(QString::fromStdString(file.string()), "PNG");
    Shell("swaymsg output '*' bg '" + file.string() + "' center >/dev/null");
    return WaitFor([&] { return ScreenNow() == picture.convertToFormat(QImage::Format_RGB32); }, 15000);
}

// The running program's bus name in this session.
inline std::string BusName()
{
    std::string name = std::getenv("WAYLAND_DISPLAY");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "org.tarnwick.Tarnwick.wl_" + name;
}

// A command that prints "(true,)" once the running program owns its name.
inline std::string BusOwnerQuery()
{
    return "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
           "--method org.freedesktop.DBus.NameHasOwner " +
           BusName() + " 2>/dev/null";
}

// tarnwick and tarnwick-tray copied into a folder of their own.
struct Program {
    ScratchFolder folder;
    fs::path dir = folder.path();
    pid_t tray = -1;

    Program()
    {
        for (const char* exe : {"tarnwick", "tarnwick-tray"}) fs::copy_file(Staged(exe), dir / exe);
    }
    ~Program() { KillTray(); }
    fs::path Shots() const { return dir / "shots"; }
    void WriteConfig(const std::string& extraSettings = "")
    {
        std::ofstream(dir / "config.ini") << "[settings]\nscreendir=" << Shots().string() << "/\n" << extraSettings;
    }
    // The session's XDG_RUNTIME_DIR stays: the compositor's socket is there
    // (and so the lock, which is the session's own).
    // Runs `tarnwick args` to its end; returns its standard output and sets `status` to its exit code.
    std::string Run(const std::string& args, int& status, const std::string& env = "") const
    {
        const std::string out = Shell("cd '" + dir.string() + "' && " + env + " ./tarnwick " + args + " 2>'" +
                                      (dir / "stderr").string() + "'; echo \"::$?\"");
        const size_t mark = out.rfind("::");
        status = std::atoi(out.c_str() + mark + 2);
        return out.substr(0, mark);
    }
    std::string Errors() const { return ReadFile(dir / "stderr"); }
    // `firstOnPath`: a folder searched before the others for the tools the
    // program runs.
    void StartTray(const std::string& firstOnPath = "")
    {
        tray = fork();
        if (tray == 0) {
            if (!firstOnPath.empty()) setenv("PATH", (firstOnPath + ":" + std::getenv("PATH")).c_str(), 1);
            const std::string exe = (dir / "tarnwick").string();
            if (!freopen((dir / "tray-stderr").c_str(), "w", stderr)) _exit(127);
            execl(exe.c_str(), exe.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    // The tray program's exit status once it ended by itself, -1 while it runs.
    int WaitTrayExit(int ms)
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(tray, &status, WNOHANG) == tray; }, ms)) return -1;
        tray = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void KillTray()
    {
        if (tray > 0) {
            kill(tray, SIGKILL);
            waitpid(tray, nullptr, 0);
            tray = -1;
        }
    }
};

// Mean absolute difference per channel of two pictures of one size; -1 when
// their sizes differ.
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}
