// The program's windows on a real X server: picking another key in the
// settings window's "Screen HKey:" list with real clicks and key presses
// moves the screen hotkey at once; a key another program holds is told in a
// balloon once and tried again when the settings change.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <X11/keysym.h>
#include <fstream>
#include <thread>

#include "app/Shell.h"
#include "app/TrayProgram.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/fixtures/X11Probe.h"
#include "ui/SettingsWindow.h"

namespace fs = std::filesystem;

namespace {

// Runs an X tool while this process keeps serving its own windows.
void runServing(const std::string& cmd)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        shell(cmd);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
}

bool waitServing(const std::function<bool()>& pred, int ms = 5000)
{
    return waitFor(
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
    SettingsWindow& w = *shell.settingsWindow;
    shell.trayProgram->showSettings();
    ASSERT_TRUE(waitServing([&] { return w.isVisible(); }));
    waitServing([] { return false; }, 300);  // let the window manager place it

    QPoint combo = w.screenKeyList->mapToGlobal(w.screenKeyList->rect().center());
    runServing("xdotool mousemove " + std::to_string(combo.x()) + " " + std::to_string(combo.y()) + " click 1");
    ASSERT_TRUE(waitServing([&] { return w.screenKeyList->view()->isVisible(); }));
    // From vkSnapshot (20) down to vkF5 (80).
    runServing("xdotool key --delay 5 --repeat 60 Down key Return");
    ASSERT_TRUE(waitServing([&] { return !w.screenKeyList->view()->isVisible(); }));
    EXPECT_EQ(w.screenKeyList->currentText(), "vkF5");

    runServing("xdotool key Print");
    waitServing([] { return false; }, 300);
    EXPECT_TRUE(filesIn(dir / "shots").empty()) << "Print Screen is released";
    runServing("xdotool key F5");
    EXPECT_TRUE(waitServing([&] { return filesIn(dir / "shots").size() == 1; }));
}

// The tray icon's balloon on screen showing `text`, if any.
QWidget* balloonShowing(const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || QByteArray(top->metaObject()->className()) != "QBalloonTip") continue;
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->text().contains(text)) return top;
    }
    return nullptr;
}

TEST(ShellX11, KeyHeldByAnotherProgramIsToldOnceAndTriedAgainWhenSettingsChange)
{
    X11Probe other;
    ASSERT_TRUE(other.grabKey(XK_Print, 0));  // as a desktop's own screenshot binding does
    ScratchFolder scratch;
    const fs::path dir = scratch.path();
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::ofstream(dir / "config.ini") << "[settings]\nstartwindows=0\nscreendir=" << (dir / "shots").string() << "/\n";
    ApplicationShell shell((dir / "config.ini").string());
    QStringList told;
    QObject::connect(shell.trayProgram.get(), &TrayProgram::hotKeyNotice, [&](const QString& text) { told << text; });
    SettingsWindow& w = *shell.settingsWindow;
    shell.start();  // the splash, then the tray icon

    ASSERT_TRUE(waitServing([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told[0].startsWith("Print Screen does not work as the screen hotkey: another program holds that key."))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("\"tarnwick capture screen\"")) << told[0].toStdString();
    QWidget* balloon = nullptr;
    ASSERT_TRUE(waitServing([&] { return (balloon = balloonShowing("Print Screen does not work")) != nullptr; }));
    // It points at the icon, which the notification area placed after it was shown.
    const QPoint icon = shell.trayProgram->trayIcon->geometry().center();
    EXPECT_TRUE(balloon->frameGeometry().adjusted(-30, -30, 30, 30).contains(icon))
        << balloon->frameGeometry().x() << "," << balloon->frameGeometry().y() << " icon " << icon.x() << ","
        << icon.y();

    // Settings change while the key is still held: tried, not told again.
    emit w.screenKeyList->activated(w.screenKeyList->currentIndex());  // the same entry picked again
    runServing("xdotool key Print");
    waitServing([] { return false; }, 300);
    EXPECT_TRUE(filesIn(dir / "shots").empty());
    EXPECT_EQ(told.size(), 1);

    // The other program lets go; the next change in the settings takes the key.
    other.ungrabKey(XK_Print);
    w.closeButton->click();  // Close
    runServing("xdotool key Print");
    EXPECT_TRUE(waitServing([&] { return filesIn(dir / "shots").size() == 1; }));
    EXPECT_EQ(told.size(), 1);
}

}  // namespace
