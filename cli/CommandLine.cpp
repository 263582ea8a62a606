#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>

#include "common/PrintableText.h"
#include "common/Version.h"

namespace {

// The tray menu's quality items span 10% to 100%.
constexpr int kMinQuality = 10, kMaxQuality = 100;

// Plain decimal digits only: a script's typo is refused, not read as hex.
std::optional<int> ParseQuality(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || text[0] == '-') return std::nullopt;
    if (value < kMinQuality || value > kMaxQuality) return std::nullopt;
    return value;
}

ParsedCommandLine Refuse(std::string why)
{
    ParsedCommandLine p;
    p.error = std::move(why);
    return p;
}

ParsedCommandLine Accept(const CommandLine& line)
{
    ParsedCommandLine p;
    p.ok = true;
    p.line = line;
    return p;
}

ParsedCommandLine ParseCapture(const std::vector<std::string>& args)
{
    CommandLine line;
    line.command = Command::Capture;
    if (args.size() < 2) return Refuse("capture needs screen, window or rect");
    const std::string& kind = args[1];
    if (kind == "screen")
        line.kind = CaptureKind::Screen;
    else if (kind == "window")
        line.kind = CaptureKind::Window;
    else if (kind == "rect")
        line.kind = CaptureKind::Rect;
    else
        return Refuse("unknown capture kind '" + kind + "'");

    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--bmp" || a == "--jpeg") {
            if (line.format != FormatChoice::Configured) return Refuse("one format option only");
            line.format = a == "--bmp" ? FormatChoice::Bmp : FormatChoice::Jpeg;
        } else if (a == "--quality" || a == "--output") {
            if (i + 1 >= args.size()) return Refuse(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--quality") {
                if (line.quality) return Refuse("--quality given twice");
                line.quality = ParseQuality(value);
                if (!line.quality) return Refuse("--quality takes a number from 10 to 100, not '" + value + "'");
            } else {
                if (line.output) return Refuse("--output given twice");
                if (value.empty()) return Refuse("--output needs a path or -");
                line.output = value;
            }
        } else {
            return Refuse("unknown option '" + a + "'");
        }
    }
    return Accept(line);
}

// upload FILE [--uploader NAME|PATH], the option before or after the file.
ParsedCommandLine ParseUpload(const std::vector<std::string>& args)
{
    CommandLine line;
    line.command = Command::Upload;
    bool haveFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--uploader") {
            if (i + 1 >= args.size()) return Refuse("--uploader needs a value");
            if (line.uploader) return Refuse("--uploader given twice");
            line.uploader = args[++i];
            if (line.uploader->empty()) return Refuse("--uploader needs a name or a path");
        } else if (a.rfind("--", 0) == 0) {
            return Refuse("unknown option '" + a + "'");
        } else if (haveFile || a.empty()) {
            return Refuse(haveFile ? "upload takes one file" : "upload needs a file");
        } else {
            line.file = a;
            haveFile = true;
        }
    }
    if (!haveFile) return Refuse("upload needs a file");
    return Accept(line);
}

// uploader add PATH | uploader check PATH | uploader list
ParsedCommandLine ParseUploader(const std::vector<std::string>& args)
{
    CommandLine line;
    if (args.size() < 2) return Refuse("uploader needs add, check or list");
    const std::string& action = args[1];
    if (action == "list") {
        if (args.size() > 2) return Refuse("uploader list takes no arguments");
        line.command = Command::UploaderList;
        return Accept(line);
    }
    if (action != "add" && action != "check") return Refuse("unknown uploader action '" + action + "'");
    if (args.size() != 3 || args[2].empty()) return Refuse("uploader " + action + " takes one file");
    line.command = action == "add" ? Command::UploaderAdd : Command::UploaderCheck;
    line.file = args[2];
    return Accept(line);
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    if (args.empty()) return Accept(line);
    const std::string& word = args[0];
    if (word == "capture") return ParseCapture(args);
    if (word == "upload") return ParseUpload(args);
    if (word == "uploader") return ParseUploader(args);
    if (word == "settings")
        line.command = Command::Settings;
    else if (word == "quit")
        line.command = Command::Quit;
    else if (word == "--version")
        line.command = Command::Version;
    else if (word == "--help")
        line.command = Command::Help;
    else
        return Refuse("unknown command '" + word + "'");
    if (args.size() > 1) return Refuse(word + " takes no arguments");
    return Accept(line);
}

std::string UsageLine()
{
    return "usage: tarnwick [capture screen|window|rect [--bmp | --jpeg] [--quality N] "
           "[--output PATH | --output -] | upload FILE [--uploader NAME|PATH] | uploader add|check PATH | "
           "uploader list | settings | quit | --version | --help]";
}

std::string RefusalText(const std::string& why)
{
    return "tarnwick: " + PrintableText(why) + "\n" + UsageLine() + "\n";  // `why` quotes the arguments
}

const std::vector<CommandHelp>& CommandHelpTable()
{
    static const std::vector<CommandHelp> table = {
        {"tarnwick", {"start the tray program"}},
        {"tarnwick capture KIND",
         {"capture the screen, the active window or the tracked rectangle",
          "(--bmp/--jpeg/--quality N for this capture only; --output PATH",
          "writes that file, --output - writes the image to standard output)"}},
        {"tarnwick upload FILE",
         {"upload an existing image and print its link (--uploader NAME|PATH",
          "uploads through that custom uploader instead of the chosen host)"}},
        {"tarnwick uploader add PATH", {"check a custom uploader (.sxcu) file and copy it into uploaders/"}},
        {"tarnwick uploader check PATH",
         {"print what the uploader would send, tokens masked; exit 0 if it",
          "is supported, 3 with the reasons if not"}},
        {"tarnwick uploader list", {"list the uploaders found, the chosen one marked"}},
        {"tarnwick settings", {"show the running program's settings window"}},
        {"tarnwick quit", {"end the running program (its options are saved)"}},
        {"tarnwick --version", {"print the version"}},
        {"tarnwick --help", {"print this text"}},
    };
    return table;
}

std::string HelpText()
{
    constexpr size_t kColumn = 32;  // where the descriptions start
    std::string text = UsageLine() + "\n\n";
    for (const CommandHelp& c : CommandHelpTable()) {
        std::string left = "  " + c.synopsis;
        for (const std::string& line : c.lines) {
            left.resize(std::max(left.size() + 1, kColumn), ' ');
            text += left + line + "\n";
            left.clear();
        }
    }
    return text;
}

std::string VersionText()
{
    return std::string("tarnwick ") + kProgramVersion;
}
