// libFuzzer target for the command line's parser. The input is the argument
// list, arguments separated by NUL bytes. Whatever it accepts is a complete,
// valid command that reads back the same from its plain spelling; whatever
// it refuses has a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace {

// abort() also works in builds with NDEBUG, where assert() would vanish, and libFuzzer reports it
// as a crash with the input that caused it.
void Check(bool ok)
{
    if (!ok) std::abort();
}

// The accepted command written out the way the help text spells it.
std::vector<std::string> Spelled(const CommandLine& line)
{
    // Without a default case the compiler can warn about a command that has no spelling yet. Only
    // Capture leaves the switch, to be put together below.
    switch (line.command) {
        case Command::Tray:
            return {};
        case Command::Settings:
            return {"settings"};
        case Command::Quit:
            return {"quit"};
        case Command::Version:
            return {"--version"};
        case Command::Help:
            return {"--help"};
        case Command::Upload: {
            std::vector<std::string> args{"upload", line.file};
            if (line.uploader) args.insert(args.end(), {"--uploader", *line.uploader});
            return args;
        }
        case Command::UploaderAdd:
            return {"uploader", "add", line.file};
        case Command::UploaderCheck:
            return {"uploader", "check", line.file};
        case Command::UploaderList:
            return {"uploader", "list"};
        case Command::History: {
            // The default limit goes unspelled, as a user leaves it out.
            std::vector<std::string> args{"history"};
            if (line.limit != CommandLine{}.limit) args.insert(args.end(), {"--limit", std::to_string(line.limit)});
            if (line.json) args.push_back("--json");
            return args;
        }
        case Command::HistoryClear:
            return {"history", "clear"};
        case Command::HistoryDelete:
            return {"history", "delete", std::to_string(line.historyId)};
        case Command::Capture:
            break;
    }
    // Options come out in one fixed order, whatever order they were typed in, and those not set
    // are left out, so parsing has to bring them back as unset.
    std::vector<std::string> args{"capture", line.kind == CaptureKind::Screen   ? "screen"
                                             : line.kind == CaptureKind::Window ? "window"
                                                                                : "rect"};
    if (line.format != FormatChoice::Configured) args.push_back(line.format == FormatChoice::Bmp ? "--bmp" : "--jpeg");
    if (line.quality) args.insert(args.end(), {"--quality", std::to_string(*line.quality)});
    if (line.output) args.insert(args.end(), {"--output", *line.output});
    return args;
}

// A field of CommandLine that is not compared here could get lost in the round trip unnoticed, so
// a new one has to be added.
bool Same(const CommandLine& a, const CommandLine& b)
{
    return a.command == b.command && a.kind == b.kind && a.format == b.format && a.quality == b.quality &&
           a.output == b.output && a.file == b.file && a.uploader == b.uploader && a.limit == b.limit &&
           a.json == b.json && a.historyId == b.historyId;
}

}  // namespace

// Parses twice: first the raw arguments, then Spelled()'s version of what was accepted. A refused
// list ends after its message is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    // Empty input means no arguments at all. Otherwise n NUL bytes give n + 1 arguments: "quit"
    // followed by one NUL is "quit" and an empty argument.
    if (size > 0) {
        args.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0)
                args.emplace_back();
            else
                args.back() += char(data[i]);
        }
    }
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (!parsed.ok) {
        Check(!parsed.error.empty());
        const std::string text = refusalText(parsed.error);
        // The usage line must stand at the end, followed by one last character. With 60 characters
        // of text and a usage line of 40, the comparison starts at 19 and ends at 58. The size
        // test comes first because the subtraction would wrap around on a shorter text.
        Check(text.size() > usageLine().size() &&
              text.compare(text.size() - usageLine().size() - 1, usageLine().size(), usageLine()) == 0);
        return 0;
    }
    const CommandLine& line = parsed.line;
    Check(parsed.error.empty());
    // A value here on another command would mean that an option was accepted and then ignored.
    if (line.command != Command::Capture)
        Check(!line.quality && !line.output && line.format == FormatChoice::Configured);
    switch (line.command) {
        case Command::Tray:
            // Only an empty list may mean Tray.
            Check(args.empty());
            break;
        case Command::Settings:
        case Command::Quit:
        case Command::Version:
        case Command::Help:
            // These take nothing more, so any further argument must have been refused.
            Check(args.size() == 1);
            break;
        case Command::Upload:
        case Command::UploaderAdd:
        case Command::UploaderCheck:
            Check(!line.file.empty());
            break;
        default:
            break;
    }
    if (line.command != Command::Upload) Check(!line.uploader);
    if (line.uploader) Check(!line.uploader->empty());
    // Both ends are allowed: 10 and 100 pass, 9 and 101 must be refused. An unset quality is not
    // tested.
    if (line.quality) Check(*line.quality >= 10 && *line.quality <= 100);
    if (line.output) Check(!line.output->empty());
    // Every accepted argument was used: the plain spelling is never longer.
    const std::vector<std::string> spelled = Spelled(line);
    // Not an equality, since "history --limit" with the default number has three arguments but is
    // spelled with one.
    Check(spelled.size() <= args.size());
    const ParsedCommandLine again = parseCommandLine(spelled);
    // ok is tested first, so a refused second parse fails before its line is compared.
    Check(again.ok && Same(again.line, line));
    return 0;
}
