// The command line's words to the plain value, and the texts it prints.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CommandLine.h"

namespace {

// Tables of argument lists go through parseCommandLine, and the resulting ParsedCommandLine is
// compared with the expected fields or, for refused input, with the exact error text. The tests
// need no screen, files or settings, as only the parsed value is looked at. Accepted and refused
// tables belong together: a limit's last good value stands in one and the first bad value in the
// other, so a changed range or wording has to be changed in both. The last test checks the help
// and version texts.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    // Extraction skips runs of whitespace, so an empty line gives no words at all, and a word can
    // be neither empty nor hold a space. Cases that need such arguments pass a vector instead of a
    // line.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(CommandLineTest, AcceptedForms)
{
    // An empty quality or output means the option was not given, which is distinct from a given
    // value. The kind and format are compared for commands other than capture too, so these rows
    // also pin the defaults, Screen and Configured.
    struct Case {
        std::string line;
        Command command;
        CaptureKind kind;
        FormatChoice format;
        std::optional<int> quality;
        std::optional<std::string> output;
    };
    // Options may come in either order, and 10 and 100 are the ends of the accepted quality range.
    // In the row where --output is followed by --bmp, the word is used up as the output's value,
    // so the format must stay Configured.
    const Case cases[] = {
        {"", Command::Tray, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"settings", Command::Settings, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"quit", Command::Quit, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"--version", Command::Version, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"--help", Command::Help, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"capture screen", Command::Capture, CaptureKind::Screen, FormatChoice::Configured, {}, {}},
        {"capture window --bmp", Command::Capture, CaptureKind::Window, FormatChoice::Bmp, {}, {}},
        {"capture rect --jpeg --quality 10", Command::Capture, CaptureKind::Rect, FormatChoice::Jpeg, 10, {}},
        {"capture region --bmp", Command::Capture, CaptureKind::Region, FormatChoice::Bmp, {}, {}},
        {"capture screen --output - --quality 100", Command::Capture, CaptureKind::Screen, FormatChoice::Configured,
         100, "-"},
        {"capture screen --output --bmp",
         Command::Capture,
         CaptureKind::Screen,
         FormatChoice::Configured,
         {},
         "--bmp"},  // a value is taken as it is, even one that looks like an option
        {"capture rect --quality 55 --bmp --output /tmp/a.bmp", Command::Capture, CaptureKind::Rect, FormatChoice::Bmp,
         55, "/tmp/a.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedCommandLine p = parseCommandLine(words(c.line));
        // A failed ASSERT leaves the whole test, so later rows do not run; the fields below mean
        // something only after a successful parse. The parser's own error is printed as the
        // reason.
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.command, c.command);
        EXPECT_EQ(p.line.kind, c.kind);
        EXPECT_EQ(p.line.format, c.format);
        EXPECT_EQ(p.line.quality, c.quality);
        EXPECT_EQ(p.line.output, c.output);
    }
}

TEST(CommandLineTest, ClipboardAndDelayForms)
{
    // The delay is a plain number, not an optional: leaving the option out and giving --delay 0
    // both yield 0 and cannot be told apart afterwards.
    struct Case {
        std::string line;
        bool clipboard;
        int delay;
    };
    // 60 is the longest delay accepted; 61 is among the refused forms. 007 must be read as decimal
    // 7, and the clipboard may be combined with an output of its own.
    const Case cases[] = {
        {"capture screen", false, 0},
        {"capture screen --clipboard", true, 0},
        {"capture window --delay 0", false, 0},
        {"capture rect --delay 60 --clipboard --bmp", true, 60},
        {"capture screen --delay 007", false, 7},  // decimal, leading zeros as written
        {"capture screen --output - --clipboard --delay 3", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedCommandLine p = parseCommandLine(words(c.line));
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.clipboard, c.clipboard);
        EXPECT_EQ(p.line.delaySeconds, c.delay);
    }
}

TEST(CommandLineTest, MonitorWordsAreTakenAsGiven)
{
    // Without the option the monitor is unset rather than "all" or "primary", so the code that
    // captures can tell that nothing was chosen.
    EXPECT_FALSE(parseCommandLine(words("capture screen")).line.monitor);
    // The parser does not check that such a monitor exists; it keeps the word as text, keywords
    // and names alike. The last name has a space in it, so the arguments are listed one by one
    // instead of going through words().
    for (const std::string word : {"primary", "pointer", "all", "HDMI-1", "Dell U2720Q"}) {
        const ParsedCommandLine p = parseCommandLine({"capture", "screen", "--bmp", "--monitor", word});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.monitor, word);
    }
}

TEST(CommandLineTest, UploadAndUploaderForms)
{
    // The uploader is empty when the option is absent, while file is a plain string that stays ""
    // for a command that takes no file, such as uploader list.
    struct Case {
        std::vector<std::string> args;
        Command command;
        std::string file;
        std::optional<std::string> uploader;
    };
    // The file may stand before or after --uploader, and a lone "-" counts as a file, not as an
    // option. The path with "~" must come back unchanged: the parser does not expand it.
    const Case cases[] = {
        {{"upload", "shot.jpg"}, Command::Upload, "shot.jpg", {}},
        {{"upload", "shot.jpg", "--uploader", "zipline"}, Command::Upload, "shot.jpg", "zipline"},
        {{"upload", "--uploader", "/etc/my host.sxcu", "-"}, Command::Upload, "-", "/etc/my host.sxcu"},
        {{"upload", "a.jpg", "--uploader", "--odd"}, Command::Upload, "a.jpg", "--odd"},  // a value as it is
        {{"uploader", "add", "~/Downloads/zipline.sxcu"}, Command::UploaderAdd, "~/Downloads/zipline.sxcu", {}},
        {{"uploader", "check", "zipline.sxcu"}, Command::UploaderCheck, "zipline.sxcu", {}},
        {{"uploader", "list"}, Command::UploaderList, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParsedCommandLine p = parseCommandLine(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.command, c.command);
        EXPECT_EQ(p.line.file, c.file);
        EXPECT_EQ(p.line.uploader, c.uploader);
    }
}

TEST(CommandLineTest, HistoryForms)
{
    // The limit and id hold their defaults, 20 and 0, when the command does not set them. An id of
    // 0 is refused on the command line, so it cannot be mistaken for one the user gave.
    struct Case {
        std::vector<std::string> args;
        Command command;
        int limit;
        bool json;
        long long id;
    };
    // The large values are the biggest a 32-bit int and a 64-bit signed integer can hold. They
    // must come through exactly; a limit one higher, 2147483648, is refused below instead of
    // wrapping to a negative number.
    const Case cases[] = {
        {{"history"}, Command::History, 20, false, 0},
        {{"history", "--limit", "50"}, Command::History, 50, false, 0},
        {{"history", "--json", "--limit", "1"}, Command::History, 1, true, 0},
        {{"history", "--limit", "2147483647", "--json"}, Command::History, 2147483647, true, 0},
        {{"history", "clear"}, Command::HistoryClear, 20, false, 0},
        {{"history", "delete", "7"}, Command::HistoryDelete, 20, false, 7},
        {{"history", "delete", "9223372036854775807"}, Command::HistoryDelete, 20, false, 9223372036854775807},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParsedCommandLine p = parseCommandLine(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.command, c.command);
        EXPECT_EQ(p.line.limit, c.limit);
        EXPECT_EQ(p.line.json, c.json);
        EXPECT_EQ(p.line.historyId, c.id);
    }
}

TEST(CommandLineTest, RefusedFormsSayWhy)
{
    // An absent value and an empty one get different messages for --output, --uploader and
    // --monitor. Repeating an option is an error even with the same value. Since an option takes
    // the next word as its value, "upload --uploader x" has no file left. The first word must be a
    // command and a history action must directly follow "history", hence the errors for "--output
    // -" and "history --json clear". Number errors quote the word, but the monitor name with an
    // escape byte is not repeated in its message.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"shoot"}, "unknown command 'shoot'"},
        {{"capture"}, "capture needs screen, window, rect or region"},
        {{"capture", "desk"}, "unknown capture kind 'desk'"},
        {{"capture", "screen", "--png"}, "unknown option '--png'"},
        {{"capture", "screen", "--bmp", "--jpeg"}, "one format option only"},
        {{"capture", "screen", "--bmp", "--bmp"}, "one format option only"},
        {{"capture", "screen", "--quality"}, "--quality needs a value"},
        {{"capture", "screen", "--output"}, "--output needs a value"},
        {{"capture", "screen", "--output", ""}, "--output needs a path or -"},
        {{"capture", "screen", "--output", "a", "--output", "b"}, "--output given twice"},
        {{"capture", "screen", "--quality", "50", "--quality", "60"}, "--quality given twice"},
        {{"capture", "screen", "--quality", "9"}, "--quality takes a number from 10 to 100, not '9'"},
        {{"capture", "screen", "--quality", "101"}, "--quality takes a number from 10 to 100, not '101'"},
        {{"capture", "screen", "--quality", "0x50"}, "--quality takes a number from 10 to 100, not '0x50'"},
        {{"capture", "screen", "--quality", "80%"}, "--quality takes a number from 10 to 100, not '80%'"},
        {{"capture", "screen", "--quality", "-80"}, "--quality takes a number from 10 to 100, not '-80'"},
        {{"capture", "screen", "--clipboard", "--clipboard"}, "--clipboard given twice"},
        {{"capture", "screen", "--delay"}, "--delay needs a value"},
        {{"capture", "screen", "--delay", "1", "--delay", "2"}, "--delay given twice"},
        {{"capture", "screen", "--delay", "61"}, "--delay takes a number of seconds from 0 to 60, not '61'"},
        {{"capture", "screen", "--delay", "-1"}, "--delay takes a number of seconds from 0 to 60, not '-1'"},
        {{"capture", "screen", "--delay", "1.5"}, "--delay takes a number of seconds from 0 to 60, not '1.5'"},
        {{"capture", "screen", "--delay", "5s"}, "--delay takes a number of seconds from 0 to 60, not '5s'"},
        {{"capture", "screen", "--delay", ""}, "--delay takes a number of seconds from 0 to 60, not ''"},
        {{"capture", "screen", "--delay", "99999999999"},
         "--delay takes a number of seconds from 0 to 60, not '99999999999'"},
        {{"capture", "screen", "--monitor"}, "--monitor needs a value"},
        {{"capture", "screen", "--monitor", "all", "--monitor", "all"}, "--monitor given twice"},
        {{"capture", "window", "--monitor", "all"}, "--monitor is for capture screen only"},
        {{"capture", "screen", "--monitor", ""}, "--monitor takes primary, pointer, all or a monitor's name"},
        {{"capture", "screen", "--monitor", "DP\x1b[2J"}, "--monitor takes primary, pointer, all or a monitor's name"},
        {{"settings", "now"}, "settings takes no arguments"},
        {{"--version", "--help"}, "--version takes no arguments"},
        {{"--output", "-"}, "unknown command '--output'"},
        {{"upload"}, "upload needs a file"},
        {{"upload", "--uploader", "x"}, "upload needs a file"},
        {{"upload", ""}, "upload needs a file"},
        {{"upload", "a.jpg", "b.jpg"}, "upload takes one file"},
        {{"upload", "a.jpg", "--uploader"}, "--uploader needs a value"},
        {{"upload", "a.jpg", "--uploader", ""}, "--uploader needs a name or a path"},
        {{"upload", "a.jpg", "--uploader", "x", "--uploader", "y"}, "--uploader given twice"},
        {{"upload", "a.jpg", "--bmp"}, "unknown option '--bmp'"},
        {{"uploader"}, "uploader needs add, check or list"},
        {{"uploader", "remove", "x"}, "unknown uploader action 'remove'"},
        {{"uploader", "add"}, "uploader add takes one file"},
        {{"uploader", "check", "a", "b"}, "uploader check takes one file"},
        {{"uploader", "list", "all"}, "uploader list takes no arguments"},
        {{"history", "--limit"}, "--limit needs a value"},
        {{"history", "--limit", "0"}, "--limit takes a number of 1 or more, not '0'"},
        {{"history", "--limit", "-5"}, "--limit takes a number of 1 or more, not '-5'"},
        {{"history", "--limit", "2147483648"}, "--limit takes a number of 1 or more, not '2147483648'"},
        {{"history", "--limit", "5", "--limit", "6"}, "--limit given twice"},
        {{"history", "--json", "--json"}, "--json given twice"},
        {{"history", "--csv"}, "unknown option '--csv'"},
        {{"history", "show"}, "unknown history action 'show'"},
        {{"history", "--json", "clear"}, "unknown history action 'clear'"},
        {{"history", "clear", "all"}, "history clear takes no arguments"},
        {{"history", "delete"}, "history delete takes one id"},
        {{"history", "delete", "1", "2"}, "history delete takes one id"},
        {{"history", "delete", "0"}, "history delete takes an id from the history, not '0'"},
        {{"history", "delete", "x1"}, "history delete takes an id from the history, not 'x1'"},
    };
    for (const auto& [args, why] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParsedCommandLine p = parseCommandLine(args);
        // Both checks are EXPECTs, so one run reports every row that fails. The error is compared
        // as a whole, without a program name or line end, so those are left to whoever prints it.
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, why);
    }
}

TEST(CommandLineTest, HelpListsEveryCommandOnALineOfItsOwnAndVersionComesFromTheBuild)
{
    const std::string help = helpText();
    // With a start position of 0, rfind can match only at the very beginning, so this holds only
    // if the help text opens with the usage line.
    EXPECT_EQ(help.rfind(usageLine(), 0), 0u);
    // The leading line break and two spaces tie each entry to the start of an indented line, so a
    // mention inside a sentence does not count. In the first entry the two spaces after the name
    // stand for the bare command: a line that goes on with a word after one space cannot match it.
    for (const char* command :
         {"\n  tarnwick  ", "\n  tarnwick capture ", "\n  tarnwick settings ", "\n  tarnwick quit ",
          "\n  tarnwick --version ", "\n  tarnwick --help ", "\n  tarnwick upload FILE ",
          "\n  tarnwick uploader add PATH ", "\n  tarnwick uploader check PATH ", "\n  tarnwick uploader list ",
          "\n  tarnwick history ", "\n  tarnwick history clear ", "\n  tarnwick history delete ID "})
        EXPECT_NE(help.find(command), std::string::npos) << command;
    // The text is the name, one space and the version, with no line end. Comparing against the
    // macro keeps the test valid when the version number changes.
    EXPECT_EQ(versionText(), std::string("tarnwick ") + TARNWICK_VERSION);
}

}  // namespace
