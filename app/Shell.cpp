#include "app/Shell.h"

#include "app/ErrorBox.h"
#include "app/LinkWindow.h"
#include "app/MainForm.h"
#include "app/Splash.h"
#include "platform/DisplaySystem.h"
#include "region/RectTracker.h"
#include "region/SelectionScreen.h"
#include "settings/UploaderFolder.h"
#include "settings/window/SettingsWindow.h"

ApplicationShell::ApplicationShell(const std::string& iniPath)
{
    Display = OpenDisplaySystem();
    Form1 = std::make_unique<TForm1>(iniPath, *Display);
    TForm1* main = Form1.get();
    Form2 = std::make_unique<TForm2>([main] { main->ShowTrayIcon(); });

    Form3 = std::make_unique<TForm3>(*Form1, *Display);
    Form1->Form3 = Form3.get();
    QObject::connect(Form1->Tracker, &RectTracker::badRectText, Form3.get(), &TForm3::MarkBadRectField);
    QObject::connect(Form1->Tracker, &RectTracker::rectTextsValid, Form3.get(), &TForm3::ClearRectFieldMarks);
    // A key another program held may be free by now: each change in the
    // settings window tries the hotkeys that hold none again.
    QObject::connect(Form3.get(), &TForm3::optionsChanged, Form1.get(), &TForm1::RetryHotKeys);
    Form3->setServerHosts(QString::fromStdString(Form1->Options.serverHost(0)),
                          QString::fromStdString(Form1->Options.serverHost(1)));
    const UploaderFolder uploaders = UploaderFolder::BesideConfig(iniPath);
    Form3->ListUploaders = [uploaders] { return uploaders.list(); };
    // A failure while the settings window is created is shown and start-up
    // goes on with the next window.
    RunHandler([&] { Form3->FormCreate(); });

    Form4 = std::make_unique<TForm4>();
    Form1->Form4 = Form4.get();
    FormSelect = std::make_unique<TFormSelect>(Form3.get(), Display->windows());
    Form1->FormSelect = FormSelect.get();
}

ApplicationShell::~ApplicationShell()
{
    if (Form1) Form1->Form3 = nullptr;
}

void ApplicationShell::Start()
{
    Form2->show();
}
