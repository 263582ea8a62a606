// The tray program's arguments (Qt's, or a command for a running program),
// the bus name each display gets, and the checks on a capture from the bus.
#include <gtest/gtest.h>

#include "app/ClientCommand.h"
#include "app/DesktopNotifier.h"

namespace {

// Each test feeds literal values to a function and compares what comes back, so the tests share no
// state and can run in any order. Two ways of reporting a refusal are covered: parseTrayArguments
// returns an ok flag with an error text beside it, while the two checks on bus input return the
// error itself, empty when the input is accepted. Most tests are tables, so a new case is usually
// one more row.
TEST(ClientCommand, TrayArgumentsAreQtsUnlessACommandWordLeads)
{
    struct Case {
        QStringList args;
        bool ok;
        Command command;
    };
    // A command word is not enough: what follows must fit it too. "settings" passes and "settings
    // now" is refused; "uploader list" passes and "uploader add" is refused.
    const Case cases[] = {
        {{}, true, Command::Tray},
        {{"-platform", "xcb"}, true, Command::Tray},  // the tray's own arguments stay Qt's
        {{"settings"}, true, Command::Settings},
        {{"quit"}, true, Command::Quit},
        {{"--version"}, true, Command::Version},
        {{"capture", "rect", "--quality", "55", "--jpeg"}, true, Command::Capture},
        {{"capture", "desktop"}, false, Command::Tray},
        {{"settings", "now"}, false, Command::Tray},
        {{"capture", "screen", "--output", "/tmp/x.jpg"}, false, Command::Tray},  // the launcher's own
        {{"upload", "shot.jpg", "--uploader", "zipline"}, true, Command::Upload},
        {{"uploader", "list"}, true, Command::UploaderList},
        {{"uploader", "add"}, false, Command::Tray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ParsedCommandLine got = parseTrayArguments(c.args);
        EXPECT_EQ(got.ok, c.ok) << got.error;
        // In a refused row the command column is only filler, since it is compared for accepted
        // rows alone.
        if (c.ok) {
            EXPECT_EQ(got.line.command, c.command);
        } else {
            EXPECT_FALSE(got.error.empty());
        }
    }
    // The table compares only the command, so the options that travel with it are checked here.
    const ParsedCommandLine rect = parseTrayArguments({"capture", "rect", "--quality", "55", "--jpeg"});
    EXPECT_EQ(rect.line.kind, CaptureKind::Rect);
    EXPECT_EQ(rect.line.format, FormatChoice::Jpeg);
    EXPECT_EQ(rect.line.quality, 55);
}

TEST(ClientCommand, BusNameHoldsOnlyNameCharactersAndNamesTheDisplay)
{
    // The session kind gives the x11_ or wl_ prefix, and punctuation inside the name turns into
    // underscores one for one: "localhost:10.0" ends as localhost_10_0. A leading colon adds no
    // underscore of its own (":0" gives x11_0), but a leading slash does, hence the double one in
    // x11__tmp.
    const std::pair<SessionDisplay, std::string> cases[] = {
        {{SessionKind::X11, ":0"}, "org.tarnwick.Tarnwick.x11_0"},
        {{SessionKind::X11, ":0.1"}, "org.tarnwick.Tarnwick.x11_0_1"},
        {{SessionKind::X11, ":12"}, "org.tarnwick.Tarnwick.x11_12"},
        {{SessionKind::X11, "localhost:10.0"}, "org.tarnwick.Tarnwick.x11_localhost_10_0"},
        {{SessionKind::X11, "/tmp/.X11-unix/X3"}, "org.tarnwick.Tarnwick.x11__tmp__X11_unix_X3"},
        {{SessionKind::Wayland, "wayland-1"}, "org.tarnwick.Tarnwick.wl_wayland_1"},
    };
    for (const auto& [display, name] : cases) EXPECT_EQ(busServiceName(display), name) << display.name;
}

TEST(ClientCommand, CaptureArgumentsFromTheBusAreChecked)
{
    // An empty format and a quality of 0 are accepted, although 0 lies outside the 10 to 100 that
    // the error text names.
    EXPECT_TRUE(captureArgsError("screen", "", 0).isEmpty());
    EXPECT_TRUE(captureArgsError("rect", "bmp", 100).isEmpty());
    EXPECT_EQ(captureArgsError("/etc/passwd", "", 0),
              "The capture kind is screen, window, rect or region, not '/etc/passwd'");
    EXPECT_EQ(captureArgsError("window", "png", 0), "The format is bmp or jpeg, not 'png'");
    EXPECT_EQ(captureArgsError("screen", "jpeg", -5), "The quality is a number from 10 to 100, not -5");
}

TEST(ClientCommand, CaptureOptionsFromTheBusAreChecked)
{
    struct Case {
        QVariantMap options;
        QString error;  // empty: accepted
        int delay;
        bool clipboard;
    };
    // The value's type counts as well as its range: signed and unsigned numbers both pass as a
    // delay, but the string "5" does not, and the number 1 is no substitute for true. 60 is the
    // last delay accepted.
    const Case cases[] = {
        {{}, "", 0, false},
        {{{"delay", 5u}, {"clipboard", true}}, "", 5, true},
        {{{"delay", 60}}, "", 60, false},
        {{{"delay", 61u}}, "The delay is a number of seconds from 0 to 60", 0, false},
        {{{"delay", -1}}, "The delay is a number of seconds from 0 to 60", 0, false},
        {{{"delay", QStringLiteral("5")}}, "The delay is a number of seconds from 0 to 60", 0, false},
        {{{"clipboard", 1}}, "The clipboard option is true or false", 0, false},
        {{{"upload", true}}, "Unknown capture option 'upload'", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Fresh for each row, so the empty map shows the defaults and nothing carries over from
        // the row before.
        CaptureExtras extras;
        EXPECT_EQ(captureExtrasError(c.options, extras), c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(extras.delaySeconds, c.delay);
            EXPECT_EQ(extras.clipboard, c.clipboard);
        }
    }
}

TEST(ClientCommand, NotificationBodiesShowOutsideTextAsPlainText)
{
    struct Case {
        QString text;
        // Decides only whether &, <, > and quotes become entities; line ends and control
        // characters are rewritten apart from it.
        bool markup;
        QString body;
    };
    // CR LF shrinks to a single LF, which stays a real line break, while bell, tab and escape
    // become visible text: the one byte \x1b turns into the two characters \e.
    const Case cases[] = {
        {"https://host.test/i/a.jpg?x=1&y=2", true, "https://host.test/i/a.jpg?x=1&amp;y=2"},
        {"https://host.test/i/a.jpg?x=1&y=2", false, "https://host.test/i/a.jpg?x=1&y=2"},
        {"<b>403</b> \"no\"", true, "&lt;b&gt;403&lt;/b&gt; &quot;no&quot;"},
        {"Socket Error # 10061\r\nConnection refused.", true, "Socket Error # 10061\nConnection refused."},
        {"bell\a tab\t escape\x1b[2J", false, "bell\\a tab\\t escape\\e[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DesktopNotifier::bodyText(c.text, c.markup), c.body);
    }
}

}  // namespace
