/*
 * Answers the driver's questions about a Wayland session by running command-line tools and reading
 * what they print. Screen pictures come from grim through a pipe and are converted to RGB32, so
 * that they can be compared with other pictures pixel by pixel. Requests for keys or message boxes
 * record a test failure without stopping the test, then return an empty or false result where one
 * is due.
 */
#include "tests/driver/WaylandDesktop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <unistd.h>

#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace fs = std::filesystem;

std::string WaylandDesktop::busName() const
{
    // ProgramDriver creates this class only when the variable is set, which building the string
    // relies on.
    std::string name = std::getenv("WAYLAND_DISPLAY");
    // The display wayland-1 gives a name ending in wl_wayland_1. The cast matters because isalnum
    // is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "org.tarnwick.Tarnwick.wl_" + name;
}

std::string WaylandDesktop::clipboard() const
{
    return shell("wl-paste --no-newline 2>/dev/null");
}

void WaylandDesktop::pressKeys(const std::string& keys) const
{
    ADD_FAILURE() << "no key presses in the Wayland session (asked for: " << keys << ")";
}

bool WaylandDesktop::messageBoxShown() const
{
    ADD_FAILURE() << "message boxes are not looked for in the Wayland session";
    return false;
}

std::string WaylandDesktop::messageBoxText() const
{
    ADD_FAILURE() << "a message box's text cannot be read in the Wayland session";
    return {};
}

fs::path WaylandDesktop::staged(const std::string& name)
{
    const char* stage = std::getenv("TW_STAGE");
    return fs::path(stage ? stage : ".") / name;
}

std::string WaylandDesktop::registeredItem()
{
    const std::string items = shell(
        "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher "
        "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "
        "RegisteredStatusNotifierItems 2>/dev/null");
    std::smatch m;
    // Captures what lies between a quote and the next slash: ':1.42/StatusNotifierItem' gives
    // :1.42. With several items the first one counts.
    if (!std::regex_search(items, m, std::regex("'([^'/]+)/"))) return {};
    return m[1];
}

namespace {

QImage grimPicture(const std::string& options)
{
    // Pixel data may contain zero bytes, so the decoder gets the string's size. When grim fails
    // there is nothing to decode and the picture is null.
    const std::string ppm = shell("grim " + options + " -t ppm - 2>/dev/null");
    return QImage::fromData(reinterpret_cast<const uchar*>(ppm.data()), int(ppm.size()), "PPM")
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage WaylandDesktop::screenNow()
{
    return grimPicture("");
}

void WaylandDesktop::breakGrim(ProgramDriver& app)
{
    const fs::path bin = app.dir() / "broken-grim";
    fs::create_directories(bin);
    writeFile(bin / "grim", "#!/bin/sh\nexit 1\n");
    // Without the execute bit, the PATH search would pass over this script and find the real grim.
    fs::permissions(bin / "grim", fs::perms::owner_all);
    app.setEnvironment("PATH", bin.string() + ":" + std::getenv("PATH"));
}

pid_t WaylandDesktop::openColorWindow(const std::string& rgb, int width, int height)
{
    // The rule applies as a window appears, so it has to be in place before the process starts.
    shell("swaymsg 'for_window [app_id=\"tw-color-window\"] floating enable, resize set " + std::to_string(width) +
          " " + std::to_string(height) + "' >/dev/null");
    const pid_t window = fork();
    if (window == 0) {
        const std::string exe = staged("tw-color-window").string();
        execl(exe.c_str(), exe.c_str(), rgb.c_str(), (char*)nullptr);
        _exit(127);
    }
    return window;
}

QImage WaylandDesktop::outputNow(const std::string& name)
{
    return grimPicture("-o '" + name + "'");
}

bool WaylandDesktop::showBackground(const QImage& picture, const fs::path& file)
{
    picture.save(QString::fromStdString(file.string()), "PNG");
    shell("swaymsg output '*' bg '" + file.string() + "' center >/dev/null");
    // The equality needs the same size and format on both sides. Since center does not scale, the
    // picture must be as large as the whole screen picture, or this times out and returns false.
    return waitFor([&] { return screenNow() == picture.convertToFormat(QImage::Format_RGB32); }, 15000);
}

double meanDifference(const QImage& a, const QImage& b)
{
    // A mean of absolute values is never negative, so -1 cannot be mistaken for a result.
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
    // Two 2x1 pictures that differ by 30 in one red value give 30 / (3 * 2 * 1) = 5. The result
    // runs from 0 to 255 for pictures with at least one pixel.
    return sum / (3.0 * x.width() * x.height());
}
