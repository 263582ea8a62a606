#include "app/Shell.h"

#include "app/ErrorBox.h"
#include "app/LinkWindow.h"
#include "app/SplashScreen.h"
#include "app/TrayProgram.h"
#include "platform/DisplaySystem.h"
#include "region/RectTracker.h"
#include "region/SelectionScreen.h"
#include "ui/SettingsWindow.h"
#include "upload/custom/UploaderFolder.h"

ApplicationShell::ApplicationShell(const std::string& iniPath)
{
    display = openDisplaySystem();
    trayProgram = std::make_unique<TrayProgram>(iniPath, *display);
    TrayProgram* main = trayProgram.get();
    splash = std::make_unique<SplashScreen>([main] { main->showTrayIcon(); });

    settingsWindow = std::make_unique<SettingsWindow>(*trayProgram, trayProgram->options, *display);
    trayProgram->settingsWindow = settingsWindow.get();
    QObject::connect(trayProgram->tracker, &RectTracker::badRectText, settingsWindow.get(),
                     &SettingsWindow::markBadRectField);
    QObject::connect(trayProgram->tracker, &RectTracker::rectTextsValid, settingsWindow.get(),
                     &SettingsWindow::clearRectFieldMarks);
    QObject::connect(settingsWindow.get(), &SettingsWindow::optionsEdited, trayProgram->tracker,
                     &RectTracker::optionsEdited);
    // A key another program held may be free by now: each change in the
    // settings window tries the hotkeys that hold none again.
    QObject::connect(settingsWindow.get(), &SettingsWindow::optionsChanged, trayProgram.get(),
                     &TrayProgram::retryHotKeys);
    const UploaderFolder uploaders = UploaderFolder::besideConfig(iniPath);
    settingsWindow->listUploaders = [uploaders] { return uploaders.list(); };
    // A failure while the settings window is created is shown and start-up
    // goes on with the next window.
    runHandler([&] { settingsWindow->loadOptions(); });

    linkWindow = std::make_unique<LinkWindow>();
    trayProgram->linkWindow = linkWindow.get();
    selectionScreen = std::make_unique<SelectionScreen>(settingsWindow.get(), display->windows());
    trayProgram->selection = selectionScreen.get();
}

ApplicationShell::~ApplicationShell()
{
    if (trayProgram) trayProgram->settingsWindow = nullptr;
}

void ApplicationShell::start()
{
    splash->show();
}
