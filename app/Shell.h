#pragma once
#include <memory>
#include <string>

class DisplaySystem;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TFormSelect;

// The program's windows, created once at start in a fixed order and kept
// until the end: main form, splash, settings window (which loads the options
// and binds the hotkeys), link window, selection screen.
class ApplicationShell {
public:
    // On the display system Qt runs on (OpenDisplaySystem).
    explicit ApplicationShell(const std::string& iniPath);
    ~ApplicationShell();

    std::unique_ptr<DisplaySystem> Display;  // first made, last gone
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TFormSelect> FormSelect;

    // Shows the splash; the tray icon follows at its 50th tick.
    void Start();
};
