// The program's windows on a real X server: picking another key in the
// settings window's "Screen HKey:" list with real clicks and key presses
// moves the screen hotkey at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <thread>

#include "app/MainForm.h"
#include "app/ProcessHarness.h"
#include "app/Shell.h"
#include "fixtures/ScratchFolder.h"
#include "settings/window/SettingsWindow.h"

namespace {

// Runs an X tool while this process keeps serving its own windows.
void RunServing(const std::string& cmd)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        Shell(cmd);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
}

bool WaitServing(const std::function<bool()>& pred, int ms = 5000)
{
    return WaitFor(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return pred();
        },
        ms);
}

TEST(ShellX11, ChoosingAKeyInScreenHotkeyListRebindsAtOnce)
{
    ScratchFolder scratch;
    const fs::path dir = scratch.path();
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::ofstream(dir / "config.ini") << "[settings]\nstartwindows=0\nscreendir=" << (dir / "shots").string() << "/\n";
    ApplicationShell shell((dir / "config.ini").string());
    TForm3& w = *shell.Form3;
    shell.Form1->Uploadscreenshotsettings1Click();
    ASSERT_TRUE(WaitServing([&] { return w.isVisible(); }));
    WaitServing([] { return false; }, 300);  // let the window manager place it

    QPoint combo = w.ComboBox2->mapToGlobal(w.ComboBox2->rect().center());
    RunServing("xdotool mousemove " + std::to_string(combo.x()) + " " + std::to_string(combo.y()) + " click 1");
    ASSERT_TRUE(WaitServing([&] { return w.ComboBox2->view()->isVisible(); }));
    // From vkSnapshot (20) down to vkF5 (80).
    RunServing("xdotool key --delay 5 --repeat 60 Down key Return");
    ASSERT_TRUE(WaitServing([&] { return !w.ComboBox2->view()->isVisible(); }));
    EXPECT_EQ(w.ComboBox2->currentText(), "vkF5");

    RunServing("xdotool key Print");
    WaitServing([] { return false; }, 300);
    EXPECT_TRUE(FilesIn(dir / "shots").empty()) << "Print Screen is released";
    RunServing("xdotool key F5");
    EXPECT_TRUE(WaitServing([&] { return FilesIn(dir / "shots").size() == 1; }));
}

}  // namespace
