#pragma once
// The command line's words as a plain value, free of any window or toolkit:
//   tarnwick
//   tarnwick capture screen|window|rect|region [--bmp | --jpeg] [--quality N] [--output PATH | --output -]
//                                       [--clipboard] [--delay SECONDS]
//                    [--monitor primary|pointer|all|NAME]   (screen only)
//   tarnwick settings | quit | --version | --help
//   tarnwick upload FILE [--uploader NAME|PATH]
//   tarnwick uploader add PATH | uploader check PATH | uploader list
//   tarnwick history [--limit N] [--json] | history clear | history delete ID
// Anything else is refused with a one-line reason; the caller prints it with
// the usage line and exits 2.

#include <optional>
#include <string>
#include <vector>

enum class Command {
    Tray,
    Capture,
    Settings,
    Quit,
    Version,
    Help,
    Upload,
    UploaderAdd,
    UploaderCheck,
    UploaderList,
    History,
    HistoryClear,
    HistoryDelete
};
enum class CaptureKind { Screen, Window, Rect, Region };

// The exit status of a capture the user cancelled (the region picker's
// Escape or right click); it then prints kCancelledText on standard error.
inline constexpr int kCancelledExit = 4;
inline constexpr const char* kCancelledText = "cancelled";
enum class FormatChoice { Configured, Bmp, Jpeg };

struct CommandLine {
    Command command = Command::Tray;
    CaptureKind kind = CaptureKind::Screen;
    FormatChoice format = FormatChoice::Configured;
    std::optional<int> quality;           // 10..100, this capture only
    std::optional<std::string> output;    // a file path, or "-" for standard output
    bool clipboard = false;               // the image onto the clipboard too, as PNG
    int delaySeconds = 0;                 // wait this long before taking the picture
    std::optional<std::string> monitor;   // capture screen: the monitor, in place of config.ini's
    std::string file;                     // upload's image, uploader add's and check's .sxcu or .s3.ini file
    std::optional<std::string> uploader;  // upload --uploader: a name in the uploaders folder or a path
    int limit = 20;                       // history: the newest this many rows
    bool json = false;                    // history --json
    long long historyId = 0;              // history delete
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine line;   // when ok
    std::string error;  // when not: why, in one line
};

// --delay's range: long enough to open a menu, short enough for a typo to
// show soon.
inline constexpr int kMaxDelaySeconds = 60;

// args without the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage line for bad arguments.
std::string usageLine();
// Standard error's text for refused arguments: the reason, then the usage line.
std::string refusalText(const std::string& why);
// One command of the --help text: its synopsis and its description's lines.
// The manual page's COMMANDS section lists the same entries (a test
// compares them).
struct CommandHelp {
    std::string synopsis;
    std::vector<std::string> lines;
};
const std::vector<CommandHelp>& commandHelpTable();

// The --help text: the usage, then every command of the table.
std::string helpText();
// "tarnwick <version>".
std::string versionText();
