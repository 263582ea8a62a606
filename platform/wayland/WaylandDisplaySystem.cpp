#include "platform/wayland/WaylandDisplaySystem.h"

#include "hotkeys/HotKeyBackend.h"
#include "platform/QtDisplaySystem.h"
#include "platform/wayland/GrimShot.h"
#include "platform/wayland/PortalShot.h"
#include "platform/wayland/WaylandClipboard.h"
#include "platform/wayland/WaylandCompositor.h"

namespace {

class NoPointer : public PointerSource {
public:
    std::optional<QPoint> read() override { return std::nullopt; }
    void forget() override {}
};

class WaylandDisplaySystem : public DisplaySystem {
public:
    DisplayAbilities abilities() const override { return {false, false, false, false}; }
    bool copyText(const QString& text) override { return CopyThroughWlClipboard(text); }
    ScreenSource& screen() override { return *screen_; }
    PointerSource& pointer() override { return pointer_; }
    WindowSystem& windows() override { return *windows_; }
    std::unique_ptr<HotKeyBackend> openHotKeys() override { return OpenNoHotKeys(); }

private:
    std::unique_ptr<ScreenSource> screen_ = OpenWaylandScreen(true);
    NoPointer pointer_;
    std::unique_ptr<WindowSystem> windows_ = OpenQtWindows();
};

}  // namespace

std::unique_ptr<DisplaySystem> OpenWaylandDisplaySystem()
{
    return std::make_unique<WaylandDisplaySystem>();
}

std::unique_ptr<ScreenSource> OpenWaylandScreen(bool qtScreens)
{
    std::unique_ptr<ScreenshotTaker> taker;
    if (CapturesThroughGrim(true))
        taker = std::make_unique<GrimShot>();
    else
        taker = std::make_unique<PortalShot>();
    WaylandScreen::SizeHint hint;
    if (qtScreens) hint = QtPrimaryScreenPixels;
    return std::make_unique<WaylandScreen>(std::move(taker), CompositorFocusedWindow(), std::move(hint));
}
