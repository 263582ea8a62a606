// The command words for a running program as read off the command line, and
// the bus name each display gets.
#include <gtest/gtest.h>

#include "app/ClientCommand.h"

namespace {

using Verb = ClientCommand::Verb;

struct ParseCase {
    QStringList args;
    Verb verb;
    QString kind, format;
    int quality;  // 0: none
};

TEST(ClientCommand, ParsesCommandsAndRefusesWhatTheyDoNotTake)
{
    const ParseCase cases[] = {
        {{}, Verb::Tray, {}, {}, 0},
        {{"-platform", "xcb"}, Verb::Tray, {}, {}, 0},  // the tray's own arguments stay Qt's
        {{"settings"}, Verb::Settings, {}, {}, 0},
        {{"quit"}, Verb::Quit, {}, {}, 0},
        {{"capture", "screen"}, Verb::Capture, "screen", {}, 0},
        {{"capture", "window", "--bmp"}, Verb::Capture, "window", "bmp", 0},
        {{"capture", "rect", "--quality", "55", "--jpeg"}, Verb::Capture, "rect", "jpeg", 55},
        {{"capture", "screen", "--quality", "10"}, Verb::Capture, "screen", {}, 10},
        {{"capture", "screen", "--quality", "100"}, Verb::Capture, "screen", {}, 100},
        {{"capture"}, Verb::Bad, {}, {}, 0},
        {{"capture", "desktop"}, Verb::Bad, {}, {}, 0},
        {{"capture", "--jpeg", "screen"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--bmp", "--jpeg"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality", "9"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality", "101"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality", "0"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality", "8x"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--quality", "50", "--quality", "60"}, Verb::Bad, {}, {}, 0},
        {{"capture", "screen", "--output", "/tmp/x.jpg"}, Verb::Bad, {}, {}, 0},
        {{"settings", "now"}, Verb::Bad, {}, {}, 0},
        {{"quit", "--force"}, Verb::Bad, {}, {}, 0},
    };
    for (const ParseCase& c : cases) {
        const ClientCommand got = ParseClientCommand(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(got.verb, c.verb);
        if (c.verb != Verb::Capture) continue;
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.format, c.format);
        EXPECT_EQ(got.quality.value_or(0), c.quality);
    }
}

TEST(ClientCommand, BusNameHoldsOnlyNameCharactersAndNamesTheDisplay)
{
    const std::pair<QString, QString> cases[] = {
        {":0", "org.tarnwick.Tarnwick.x11_0"},
        {":0.1", "org.tarnwick.Tarnwick.x11_0_1"},
        {":12", "org.tarnwick.Tarnwick.x11_12"},
        {"localhost:10.0", "org.tarnwick.Tarnwick.x11_localhost_10_0"},
        {"/tmp/.X11-unix/X3", "org.tarnwick.Tarnwick.x11__tmp__X11_unix_X3"},
    };
    for (const auto& [display, name] : cases) EXPECT_EQ(BusServiceName(display), name) << display.toStdString();
}

TEST(ClientCommand, CaptureArgumentsFromTheBusAreChecked)
{
    EXPECT_TRUE(CaptureArgsError("screen", "", 0).isEmpty());
    EXPECT_TRUE(CaptureArgsError("rect", "bmp", 100).isEmpty());
    EXPECT_EQ(CaptureArgsError("/etc/passwd", "", 0), "The capture kind is screen, window or rect, not '/etc/passwd'");
    EXPECT_EQ(CaptureArgsError("window", "png", 0), "The format is bmp or jpeg, not 'png'");
    EXPECT_EQ(CaptureArgsError("screen", "jpeg", -5), "The quality is a number from 10 to 100, not -5");
}

}  // namespace
