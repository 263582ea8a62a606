/*
 * Turns the program's argument words into a CommandLine value or a refusal text, and supplies the
 * usage, help and version texts. parseCommandLine picks a parser by the first word and passes it
 * the whole list, so args[0] is the command itself and the parsers read on from index 1. They stop
 * at the first problem through refuse() and hand over a finished line through accept(). The checks
 * look at the words alone: no file is opened and nothing is printed here. Refusals quote the
 * arguments raw, and refusalText() is what escapes them.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/PrintableText.h"
#include "common/Version.h"

namespace {

// The tray menu's quality items span 10% to 100%.
constexpr int kMinQuality = 10, kMaxQuality = 100;

// Plain decimal digits only, within [low, high]: a script's typo is
// refused, not read as hex.
template <typename T>
std::optional<T> parseNumber(const std::string& text, T low, T high)
{
    T value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes neither a leading blank nor a plus sign, and reports overflow through ec.
    // It stops at the first character that does not fit, so "0x10" reads as 0 with ptr at the x,
    // and "5s" leaves the s: ptr != end refuses both. It does accept a minus sign, and "-0" would
    // pass a range starting at 0, hence the last test.
    if (text.empty() || ec != std::errc() || ptr != end || text[0] == '-') return std::nullopt;
    // Both ends belong to the range: for a quality, 10 and 100 pass while 9 and 101 do not.
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<int> parseQuality(const std::string& text)
{
    return parseNumber(text, kMinQuality, kMaxQuality);
}

ParsedCommandLine refuse(std::string why)
{
    // Only the reason goes in; the program's name and the usage line are added by refusalText().
    ParsedCommandLine p;
    p.error = std::move(why);
    return p;
}

ParsedCommandLine accept(const CommandLine& line)
{
    ParsedCommandLine p;
    p.ok = true;
    p.line = line;
    return p;
}

ParsedCommandLine parseCapture(const std::vector<std::string>& args)
{
    CommandLine line;
    line.command = Command::Capture;
    // Must come before args[1] is read. The kind has a fixed place directly after the command,
    // while the options may follow in any order.
    if (args.size() < 2) return refuse("capture needs screen, window, rect or region");
    const std::string& kind = args[1];
    if (kind == "screen")
        line.kind = CaptureKind::Screen;
    else if (kind == "window")
        line.kind = CaptureKind::Window;
    else if (kind == "rect")
        line.kind = CaptureKind::Rect;
    else if (kind == "region")
        line.kind = CaptureKind::Region;
    else
        return refuse("unknown capture kind '" + kind + "'");

    // 0 is a valid delay, so the value alone cannot show that the option was given: "--delay 0
    // --delay 5" is refused only thanks to this flag. Quality, output and monitor are optionals
    // and need none.
    bool delayGiven = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--bmp" || a == "--jpeg") {
            // Configured stands for "no format option yet", so a repeated --bmp is refused just
            // like --bmp with --jpeg.
            if (line.format != FormatChoice::Configured) return refuse("one format option only");
            line.format = a == "--bmp" ? FormatChoice::Bmp : FormatChoice::Jpeg;
        } else if (a == "--clipboard") {
            if (line.clipboard) return refuse("--clipboard given twice");
            line.clipboard = true;
        } else if (a == "--delay") {
            if (i + 1 >= args.size()) return refuse(a + " needs a value");
            if (delayGiven) return refuse("--delay given twice");
            // The increment consumes the value, so that the loop does not take it for an option
            // next. The bounds check above has to stay ahead of it.
            const std::string& value = args[++i];
            const auto delay = parseNumber(value, 0, kMaxDelaySeconds);
            if (!delay)
                return refuse("--delay takes a number of seconds from 0 to " + std::to_string(kMaxDelaySeconds) +
                              ", not '" + value + "'");
            line.delaySeconds = *delay;
            delayGiven = true;
        } else if (a == "--monitor") {
            if (i + 1 >= args.size()) return refuse(a + " needs a value");
            if (line.monitor) return refuse("--monitor given twice");
            // The kind is already settled here, as it is read before the loop.
            if (line.kind != CaptureKind::Screen) return refuse("--monitor is for capture screen only");
            // Stored as typed: primary, pointer and all are not told apart from a monitor's name
            // here.
            line.monitor = args[++i];
            // Monitor names are plain text; a control character is a typo.
            if (line.monitor->empty() || printableText(*line.monitor) != *line.monitor)
                return refuse("--monitor takes primary, pointer, all or a monitor's name");
        } else if (a == "--quality" || a == "--output") {
            if (i + 1 >= args.size()) return refuse(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--quality") {
                if (line.quality) return refuse("--quality given twice");
                // An unreadable or out-of-range number comes back as nullopt, which the next line
                // turns into a refusal, so an empty quality in an accepted line means the option
                // was absent.
                line.quality = parseQuality(value);
                if (!line.quality) return refuse("--quality takes a number from 10 to 100, not '" + value + "'");
            } else {
                if (line.output) return refuse("--output given twice");
                if (value.empty()) return refuse("--output needs a path or -");
                // "-" is kept like any other path; its meaning of standard output is left to
                // whoever carries out the command.
                line.output = value;
            }
        } else {
            return refuse("unknown option '" + a + "'");
        }
    }
    return accept(line);
}

// upload FILE [--uploader NAME|PATH], the option before or after the file.
ParsedCommandLine parseUpload(const std::vector<std::string>& args)
{
    CommandLine line;
    line.command = Command::Upload;
    bool haveFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--uploader") {
            if (i + 1 >= args.size()) return refuse("--uploader needs a value");
            if (line.uploader) return refuse("--uploader given twice");
            line.uploader = args[++i];
            if (line.uploader->empty()) return refuse("--uploader needs a name or a path");
        } else if (a.rfind("--", 0) == 0) {
            // rfind with position 0 matches only at the start, making this a prefix test. A file
            // whose name begins with two dashes has to be given as "./--name"; a single dash in
            // front is taken as a file.
            return refuse("unknown option '" + a + "'");
        } else if (haveFile || a.empty()) {
            return refuse(haveFile ? "upload takes one file" : "upload needs a file");
        } else {
            line.file = a;
            haveFile = true;
        }
    }
    // Reached without a file by a bare "upload" or by "upload --uploader NAME".
    if (!haveFile) return refuse("upload needs a file");
    return accept(line);
}

// uploader add PATH | uploader check PATH | uploader list
ParsedCommandLine parseUploader(const std::vector<std::string>& args)
{
    CommandLine line;
    if (args.size() < 2) return refuse("uploader needs add, check or list");
    const std::string& action = args[1];
    if (action == "list") {
        if (args.size() > 2) return refuse("uploader list takes no arguments");
        line.command = Command::UploaderList;
        return accept(line);
    }
    // Tested before the argument count, so that a mistyped action is named in the message instead
    // of a missing file.
    if (action != "add" && action != "check") return refuse("unknown uploader action '" + action + "'");
    if (args.size() != 3 || args[2].empty()) return refuse("uploader " + action + " takes one file");
    line.command = action == "add" ? Command::UploaderAdd : Command::UploaderCheck;
    line.file = args[2];
    return accept(line);
}

// history [--limit N] [--json] | history clear | history delete ID
ParsedCommandLine parseHistory(const std::vector<std::string>& args)
{
    CommandLine line;
    line.command = Command::History;
    // The two actions count only directly after "history". In "history --json clear" the loop
    // below meets the word and refuses it as an unknown action.
    if (args.size() >= 2 && (args[1] == "clear" || args[1] == "delete")) {
        if (args[1] == "clear") {
            if (args.size() > 2) return refuse("history clear takes no arguments");
            line.command = Command::HistoryClear;
            return accept(line);
        }
        if (args.size() != 3) return refuse("history delete takes one id");
        // The type is spelled out because the int 1 and the long long maximum would give the
        // template two different types to deduce.
        const auto id = parseNumber<long long>(args[2], 1, std::numeric_limits<long long>::max());
        if (!id) return refuse("history delete takes an id from the history, not '" + args[2] + "'");
        line.command = Command::HistoryDelete;
        line.historyId = *id;
        return accept(line);
    }
    bool limitGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            if (line.json) return refuse("--json given twice");
            line.json = true;
        } else if (a == "--limit") {
            if (i + 1 >= args.size()) return refuse("--limit needs a value");
            if (limitGiven) return refuse("--limit given twice");
            const std::string& value = args[++i];
            const auto limit = parseNumber(value, 1, std::numeric_limits<int>::max());
            if (!limit) return refuse("--limit takes a number of 1 or more, not '" + value + "'");
            // Without --limit the field keeps the default that CommandLine gives it.
            line.limit = *limit;
            limitGiven = true;
        } else {
            return refuse(a.rfind("--", 0) == 0 ? "unknown option '" + a + "'" : "unknown history action '" + a + "'");
        }
    }
    return accept(line);
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    // No arguments at all is valid and yields an untouched CommandLine, which the help describes
    // as starting the tray program.
    if (args.empty()) return accept(line);
    const std::string& word = args[0];
    if (word == "capture") return parseCapture(args);
    if (word == "upload") return parseUpload(args);
    if (word == "uploader") return parseUploader(args);
    if (word == "history") return parseHistory(args);
    if (word == "settings")
        line.command = Command::Settings;
    else if (word == "quit")
        line.command = Command::Quit;
    else if (word == "--version")
        line.command = Command::Version;
    else if (word == "--help")
        line.command = Command::Help;
    else
        return refuse("unknown command '" + word + "'");
    // Shared by the four single-word commands; the ones with arguments have returned through their
    // own parsers above.
    if (args.size() > 1) return refuse(word + " takes no arguments");
    return accept(line);
}

std::string usageLine()
{
    return "usage: tarnwick [capture screen|window|rect|region [--bmp | --jpeg] [--quality N] "
           "[--output PATH | --output -] [--clipboard] [--delay SECONDS] [--monitor primary|pointer|all|NAME] | upload "
           "FILE [--uploader NAME|PATH] | "
           "uploader add|check PATH | "
           "uploader list | history [--limit N] [--json] | history clear | history delete ID | settings | quit | "
           "--version | --help]";
}

std::string refusalText(const std::string& why)
{
    return "tarnwick: " + printableText(why) + "\n" + usageLine() + "\n";  // `why` quotes the arguments
}

const std::vector<CommandHelp>& commandHelpTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The parsers and usageLine() do not read this table: a new command or option has to be
    // entered in each of them.
    static const std::vector<CommandHelp> table = {
        {"tarnwick", {"start the tray program"}},
        {"tarnwick capture KIND",
         {"capture the screen, the active window or the tracked rectangle",
          "(--bmp/--jpeg/--quality N for this capture only; --output PATH",
          "writes that file, --output - writes the image to standard output;",
          "--clipboard also puts the image on the clipboard as PNG;",
          "--delay SECONDS, 0 to 60, waits before taking the picture;",
          "screen --monitor primary|pointer|all|NAME takes that monitor)"}},
        {"tarnwick capture region",
         {"pick a region on the frozen desktop, then capture it (Enter or a",
          "double click takes it; Escape or a right click prints \"cancelled\"", "and exits 4)"}},
        {"tarnwick upload FILE",
         {"upload an existing image and print its link (--uploader NAME|PATH",
          "uploads through that custom uploader instead of the chosen host)"}},
        {"tarnwick uploader add PATH",
         {"check a custom uploader (.sxcu) or S3 destination (.s3.ini) file and copy it into uploaders/"}},
        {"tarnwick uploader check PATH",
         {"print what the uploader would send, tokens masked; exit 0 if it",
          "is supported, 3 with the reasons if not"}},
        {"tarnwick uploader list", {"list the uploaders found, the chosen one marked"}},
        {"tarnwick history",
         {"list the newest captures, one line each: id, time, file and link",
          "(--limit N: that many, 20 without it; --json: a JSON object a line", "with every field)"}},
        {"tarnwick history clear", {"delete every row of the history (the files stay)"}},
        {"tarnwick history delete ID",
         {"open the deletion link of capture ID's upload with xdg-open, or say", "that the upload has none"}},
        {"tarnwick settings", {"show the running program's settings window"}},
        {"tarnwick quit", {"end the running program (its options are saved)"}},
        {"tarnwick --version", {"print the version"}},
        {"tarnwick --help", {"print this text"}},
    };
    return table;
}

std::string helpText()
{
    constexpr size_t kColumn = 32;  // where the descriptions start
    std::string text = usageLine() + "\n\n";
    for (const CommandHelp& c : commandHelpTable()) {
        std::string left = "  " + c.synopsis;
        for (const std::string& line : c.lines) {
            // Pads to column 32, or by one blank when the synopsis is too long for that. "
            // tarnwick quit" has 15 characters and gets 17 blanks; one of 35 characters would
            // start its description at 36.
            left.resize(std::max(left.size() + 1, kColumn), ' ');
            text += left + line + "\n";
            // The emptied string is padded to the full 32 columns on the next pass, which lines
            // further description lines up under the first.
            left.clear();
        }
    }
    return text;
}

std::string versionText()
{
    // Has no line break at its end, unlike helpText() and refusalText().
    return std::string("tarnwick ") + kProgramVersion;
}
