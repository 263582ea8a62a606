/*
 * Assembles the tray program's display services for Wayland from the compositor queries, Qt's
 * windows and the wl-clipboard tools. The screen source is built together with the display system,
 * and its capture path is settled then. openWaylandScreen joins a taker, the sway queries and an
 * optional size hint, and may add a second taker for when the portal turns out to be missing.
 */
#include "platform/wayland/WaylandDisplaySystem.h"

#include "hotkeys/HotKeyBackend.h"
#include "platform/QtDisplaySystem.h"
#include "platform/wayland/PortalShot.h"
#include "platform/wayland/WaylandClipboard.h"
#include "platform/wayland/WaylandCompositor.h"
#include "platform/wayland/WlCopy.h"

namespace {

class NoPointer : public PointerSource {
public:
    std::optional<QPoint> read() override { return std::nullopt; }
    void forget() override {}
};

class WaylandDisplaySystem : public DisplaySystem {
public:
    DisplayAbilities abilities() const override
    {
        // screencopy and grim ask the compositor to paint the pointer; the
        // portal decides for itself.
        return {false, false, false, false, chooseShotPath(false) != ShotPath::Portal};
    }
    bool copyText(const QString& text) override { return copyThroughWlClipboard(text); }
    // An empty string reports success; a failure comes back as the exception's text.
    QString copyPicture(const QByteArray& png) override
    {
        // Qt's own request would be dropped without keyboard focus.
        try {
            // The std::string carries its length, so zero bytes inside the PNG survive the
            // conversion.
            copyWithWlCopy(png.toStdString(), "image/png");
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }
    ScreenSource& screen() override { return *screen_; }
    PointerSource& pointer() override { return pointer_; }
    WindowSystem& windows() override { return *windows_; }
    std::unique_ptr<HotKeyBackend> openHotKeys() override { return openNoHotKeys(); }

private:
    std::unique_ptr<ScreenSource> screen_ = openWaylandScreen(true);
    NoPointer pointer_;
    std::unique_ptr<WindowSystem> windows_ = openQtWindows();
};

}  // namespace

std::unique_ptr<DisplaySystem> openWaylandDisplaySystem()
{
    return std::make_unique<WaylandDisplaySystem>();
}

std::unique_ptr<ScreenSource> openWaylandScreen(bool qtScreens)
{
    // One source serves window and screen captures, so the path is asked for the window, the
    // stricter case. Without SWAYSOCK and with nothing forced this gives Portal even where
    // screencopy is offered, which then only supplies the fallback below.
    const ShotPath path = chooseShotPath(true);
    std::unique_ptr<ScreenshotTaker> taker =
        path == ShotPath::Portal ? std::make_unique<PortalShot>() : openCompositorTaker(path);
    WaylandScreen::SizeHint hint;
    // Left empty, the hint makes the first size question take a picture.
    if (qtScreens) hint = qtPrimaryScreenPixels;
    auto screen = std::make_unique<WaylandScreen>(std::move(taker), compositorFocusedWindow(), std::move(hint),
                                                  compositorOutputs());
    // The portal was chosen for its window pick; without one, the screen
    // comes from the compositor.
    if (path == ShotPath::Portal && !shotPathForced())
        screen->fallBackTo(openCompositorTaker(offersScreencopy() ? ShotPath::Screencopy : ShotPath::Grim));
    return screen;
}
