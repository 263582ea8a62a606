/*
 * Runs one capture of a picked region in a process of its own: it freezes the desktop into a
 * picture, lets the user pick on that picture, then hands the cut-out to the one-shot capture as
 * its screen.
 */
#include "app/RegionOneShot.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "cli/OneShot.h"
#include "platform/DisplaySystem.h"
#include "platform/ScreenPicture.h"
#include "platform/SessionDisplay.h"
#include "region/FrozenScreen.h"
#include "region/RegionScreen.h"
#include "settings/SettingsFile.h"

int regionOneShot(int argc, char** argv, const CommandLine& line)
{
    if (!settleQtPlatform()) return 1;
    QApplication app(argc, argv);
    // Declared after app and before picker, so it outlives the picker that uses its windows and is
    // gone before the application object.
    const std::unique_ptr<DisplaySystem> system = openDisplaySystem();
    ScreenSource& screen = system->screen();
    // The delay comes before the desktop is frozen, so that a menu opened
    // meanwhile is in the picture; none is left for after the pick.
    if (line.delaySeconds > 0) std::this_thread::sleep_for(std::chrono::seconds(line.delaySeconds));
    CommandLine taken = line;
    taken.delaySeconds = 0;
    const QImage picture = desktopPicture(screen);
    if (picture.isNull()) {
        std::fprintf(stderr, "The screen cannot be read\n");
        return 1;
    }
    RegionScreen picker(picture, screen.windowFrames(), system->windows());
    std::optional<ScreenRect> picked;
    // An empty rect ends the loop as well; picked then stays empty, which the code after exec()
    // treats as a cancel.
    QObject::connect(&picker, &RegionScreen::finished, &app, [&](std::optional<ScreenRect> rect) {
        picked = rect;
        app.quit();
    });
    picker.open();
    app.exec();
    if (!picked) {
        std::fprintf(stderr, "%s\n", kCancelledText);
        return kCancelledExit;
    }
    const QRect r(picked->left, picked->top, picked->width, picked->height);
    return reportOneShot([&] {
        // The cut is made from the frozen picture, so changes on the desktop during the pick do
        // not show in it.
        FrozenScreen region(picture.copy(r));
        return oneShotCapture(taken, configIniPath(), region, {});
    });
}
