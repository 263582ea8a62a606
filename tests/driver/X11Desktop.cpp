#include "tests/driver/X11Desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace fs = std::filesystem;

DesktopSession::Environment X11Desktop::programEnvironment(const fs::path& folder) const
{
    // A runtime folder of its own keeps the instance lock and the bus name
    // apart from any other copy the test starts elsewhere.
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    return {{"XDG_CONFIG_HOME", (folder / "config").string()}, {"XDG_RUNTIME_DIR", (folder / "run").string()}};
}

std::string X11Desktop::busName() const
{
    const std::string display = std::getenv("DISPLAY");
    return "org.tarnwick.Tarnwick.x11_" + display.substr(1);  // ":N" on with-xvfb
}

std::string X11Desktop::clipboard() const
{
    return shell("xclip -o -selection clipboard 2>/dev/null");
}

void X11Desktop::pressKeys(const std::string& keys) const
{
    shell("xdotool key " + keys);
}

bool X11Desktop::messageBoxShown() const
{
    return !shell("xdotool search --onlyvisible --name '^[Tt]arnwick$' 2>/dev/null").empty();
}

// Its text is selectable by mouse: a triple click selects the line, which X
// offers as the primary selection. The click must land on the text, which
// sits in the upper part of the box, right of the icon's place; points are
// taken relative to the box itself, since the position the window manager
// reports for a framed window may be off by its frame.
std::string X11Desktop::messageBoxText() const
{
    std::string win = shell("xdotool search --onlyvisible --name '^[Tt]arnwick$' 2>/dev/null | head -1");
    if (win.empty()) return {};
    win.pop_back();
    int w = 0, h = 0;
    std::istringstream geometry(shell("xdotool getwindowgeometry --shell " + win));
    for (std::string line; std::getline(geometry, line);)
        sscanf(line.c_str(), "WIDTH=%d", &w) || sscanf(line.c_str(), "HEIGHT=%d", &h);
    for (const double across : {0.5, 0.35, 0.65})
        for (const double down : {0.25, 0.18}) {
            shell("xdotool mousemove --window " + win + " " + std::to_string(int(w * across)) + " " +
                  std::to_string(int(h * down)) + " click --repeat 3 --delay 80 1");
            std::string text;
            if (waitFor([&] { return !(text = shell("xclip -o -selection primary 2>/dev/null")).empty(); }, 500))
                return text;
        }
    return {};
}

std::vector<TreeWindow> X11Desktop::windowTree()
{
    std::vector<TreeWindow> v;
    std::istringstream in(shell("xwininfo -root -tree 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        auto p = line.find("0x");
        if (p == std::string::npos || line.find('x', p + 2) == std::string::npos) continue;
        TreeWindow t;
        t.depth = static_cast<int>(p);
        t.id = line.substr(p, line.find(' ', p) - p);
        t.line = line;
        // "...  WxH+rx+ry  +ax+ay" : the last token is the absolute position.
        auto last = line.find_last_of(' ');
        auto prev = line.find_last_of(' ', line.find_last_not_of(' ', last - 1));
        std::string size = line.substr(prev + 1, last - prev - 1);
        std::string pos = line.substr(last + 1);
        if (sscanf(size.c_str(), "%dx%d", &t.w, &t.h) == 2 && sscanf(pos.c_str(), "%d%d", &t.x, &t.y) == 2)
            v.push_back(t);
    }
    return v;
}

bool X11Desktop::dockedIcon(TreeWindow* icon)
{
    auto tree = windowTree();
    for (size_t i = 0; i < tree.size(); ++i) {
        if (tree[i].line.find("\"trayer\"") == std::string::npos) continue;
        for (size_t j = i + 1; j < tree.size() && tree[j].depth > tree[i].depth; ++j) {
            if (tree[j].line.find("tarnwick") != std::string::npos && tree[j].w > 1 && tree[j].h > 1) {
                if (icon) *icon = tree[j];
                return true;
            }
        }
    }
    return false;
}

size_t X11Desktop::visibleProgramWindows()
{
    std::string out = shell("xdotool search --onlyvisible --class tarnwick 2>/dev/null");
    return size_t(std::count(out.begin(), out.end(), '\n'));
}

// A click that lands while the notification-area host is still placing the
// icon is lost: click again, where the icon is now.
bool X11Desktop::openTrayMenu()
{
    size_t before = visibleProgramWindows();
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        TreeWindow now;
        if (!dockedIcon(&now)) return false;
        shell("xdotool mousemove " + std::to_string(now.x + now.w / 2) + " " + std::to_string(now.y + now.h / 2) +
              " click 1");
        open = waitFor([&] { return visibleProgramWindows() > before; }, 4000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return open;
}

std::string X11Desktop::activateWindow(const std::string& title, int ms)
{
    std::string id;
    const std::string search = "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null";
    if (!waitFor([&] { return !(id = shell(search + " | head -1")).empty(); }, ms)) return {};
    id.pop_back();  // the line end
    shell("xdotool windowactivate --sync " + id + " 2>/dev/null");
    return id;
}
