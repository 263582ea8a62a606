#pragma once
// Runs the real tarnwick executable from a folder of its own (so that its
// config.ini and screenshots stay there) on the test's X server, and looks at
// the X server through the standard X tools.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/WaitFor.h"

namespace fs = std::filesystem;

inline std::vector<fs::path> FilesIn(const fs::path& dir)
{
    std::vector<fs::path> v;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

struct TarnwickProcess {
    ScratchFolder folder;
    fs::path dir = folder.path();
    fs::path configHome;  // XDG_CONFIG_HOME of the program
    pid_t pid = -1;

    TarnwickProcess()
    {
        fs::copy_file(TARNWICK_EXE, dir / "tarnwick");
        fs::create_directories(dir / "config");
        configHome = dir / "config";
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~TarnwickProcess() { Kill(); }
    fs::path Shots() const { return dir / "shots"; }
    void WriteConfig(const std::string& extraSettings = "")
    {
        std::ofstream(dir / "config.ini") << "[settings]\nscreendir=" << Shots().string() << "/\n" << extraSettings;
    }
    void Start()
    {
        pid = fork();
        if (pid == 0) {
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
            std::string exe = (dir / "tarnwick").string();
            execl(exe.c_str(), exe.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    // Exit status once the process ended by itself, -1 while it runs.
    int WaitExit(int ms)
    {
        int status = 0;
        bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
        if (!done) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Kill()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

// One window of `xwininfo -root -tree`: its id, depth in the tree, WM_CLASS
// text and absolute geometry.
struct TreeWindow {
    std::string id;
    int depth = 0;
    std::string line;
    int x = 0, y = 0, w = 0, h = 0;
};

inline std::vector<TreeWindow> WindowTree()
{
    std::vector<TreeWindow> v;
    std::istringstream in(Shell("xwininfo -root -tree 2>/dev/null"));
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

// The tarnwick window embedded below trayer's window, if any.
inline bool FindDockedIcon(TreeWindow* icon)
{
    auto tree = WindowTree();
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

// The text of the program's open message box. Its text is selectable by
// mouse: a triple click selects the line, which X offers as the primary
// selection. The click must land on the text, which sits in the upper part
// of the box, right of the icon's place; points are taken relative to the
// box itself, since the position the window manager reports for a framed
// window may be off by its frame.
inline std::string MessageBoxText()
{
    std::string win = Shell("xdotool search --onlyvisible --name '^[Tt]arnwick$' 2>/dev/null | head -1");
    if (win.empty()) return {};
    win.pop_back();
    int w = 0, h = 0;
    std::istringstream shell(Shell("xdotool getwindowgeometry --shell " + win));
    for (std::string line; std::getline(shell, line);)
        sscanf(line.c_str(), "WIDTH=%d", &w) || sscanf(line.c_str(), "HEIGHT=%d", &h);
    for (const double across : {0.5, 0.35, 0.65})
        for (const double down : {0.25, 0.18}) {
            Shell("xdotool mousemove --window " + win + " " + std::to_string(int(w * across)) + " " +
                  std::to_string(int(h * down)) + " click --repeat 3 --delay 80 1");
            std::string text;
            if (WaitFor([&] { return !(text = Shell("xclip -o -selection primary 2>/dev/null")).empty(); }, 500))
                return text;
        }
    return {};
}

inline bool MessageBoxShown()
{
    return !Shell("xdotool search --onlyvisible --name '^[Tt]arnwick$' 2>/dev/null").empty();
}

inline size_t VisibleTarnwickWindows()
{
    std::string out = Shell("xdotool search --onlyvisible --class tarnwick 2>/dev/null");
    return size_t(std::count(out.begin(), out.end(), '\n'));
}

// Opens the tray menu with a real click on the icon and waits until the menu
// is on screen, so that keys typed next reach it. A click that lands while
// the notification-area host is still placing the icon is lost: click again.
inline bool OpenTrayMenu(const TreeWindow& icon)
{
    size_t before = VisibleTarnwickWindows();
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        TreeWindow now = icon;
        FindDockedIcon(&now);
        Shell("xdotool mousemove " + std::to_string(now.x + now.w / 2) + " " + std::to_string(now.y + now.h / 2) +
              " click 1");
        open = WaitFor([&] { return VisibleTarnwickWindows() > before; }, 4000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return open;
}
