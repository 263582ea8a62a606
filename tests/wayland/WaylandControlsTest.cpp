// On Wayland the settings window disables what the display system cannot do
// (Follow Mouse, the ring, the hotkey lists) and says why, and the tracking
// tick takes the fixed rectangle even with Follow Mouse ticked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <cstdlib>
#include <string>

#include "settings/Options.h"
#include "tests/fixtures/TestDisplay.h"
#include "tests/settings_window/FakeHost.h"
#include "ui/SettingsWindow.h"

namespace {

TEST(WaylandControls, WhatWaylandCannotDoIsDisabledWithTheReason)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    FakeHost host;
    Options options;
    SettingsWindow form{host, options, testDisplay()};
    struct Control {
        QWidget* widget;
        const char* reason;
    };
    const Control controls[] = {
        {form.followMouseBox, "pointer"},                 // Follow Mouse
        {form.drawBorderBox, "ring"},                     // Draw Rect Border
        {form.screenKeyList, "tarnwick capture screen"},  // Screen HKey
        {form.windowKeyList, "tarnwick capture window"},  // Window HKey
    };
    for (const Control& c : controls) {
        EXPECT_FALSE(c.widget->isEnabled()) << c.reason;
        EXPECT_TRUE(c.widget->toolTip().contains(QLatin1String(c.reason))) << c.widget->toolTip().toStdString();
    }
    ASSERT_NE(form.hotKeyNote, nullptr);
    EXPECT_TRUE(form.hotKeyNote->text().contains(QLatin1String("keyboard settings")));
    // Everything else stays usable.
    for (QWidget* w : std::initializer_list<QWidget*>{form.showCursorBox, form.showTaskbarBox, form.serverList})
        EXPECT_TRUE(w->isEnabled());
}

// The compositor paints the pointer for screencopy and grim; the portal
// decides for itself, so there "Show cursor" says why it is off.
TEST(WaylandControls, ShowCursorIsOffWithItsReasonOnlyThroughThePortal)
{
    FakeHost host;
    Options options;
    for (const char* path : {"screencopy", "grim", "portal"}) {
        SCOPED_TRACE(path);
        ::setenv("TARNWICK_SCREENSHOT", path, 1);
        SettingsWindow form{host, options, testDisplay()};
        const bool portal = std::string(path) == "portal";
        EXPECT_EQ(form.showCursorBox->isEnabled(), !portal);
        EXPECT_EQ(form.showCursorBox->toolTip().contains(QLatin1String("screenshot portal")), portal);
    }
    ::unsetenv("TARNWICK_SCREENSHOT");
}

}  // namespace
