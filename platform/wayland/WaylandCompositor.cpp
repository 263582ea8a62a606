/*
 * Probes the Wayland compositor and turns the answers into a capture path and the objects that
 * serve it. chooseShotPath looks at the environment variable first, then, for a window, at the
 * sway socket, and last at a short registry probe. Nothing is cached here, so each question reads
 * the environment or connects again.
 */
#include "platform/wayland/WaylandCompositor.h"

#include <cstdlib>
#include <cstring>
#include <wayland-client.h>

#include "platform/wayland/GrimShot.h"
#include "platform/wayland/ScreencopyShot.h"
#include "platform/wayland/SwayIpc.h"

namespace {

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) *static_cast<bool*>(data) = true;
}

// libwayland aborts on an event whose listener entry is null, so the removal event needs a
// function even with nothing to do.
void globalRemoved(void*, wl_registry*, uint32_t) {}

}  // namespace

bool offersScreencopy()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    bool offered = false;
    static const wl_registry_listener listener = {global, globalRemoved};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    // The globals are announced during this roundtrip, so the listener must be attached before it.
    // If the connection fails before the name arrives, offered stays false.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

bool compositorTellsFocusedWindow()
{
    return !swaySocketPath().empty();
}

bool shotPathForced()
{
    const char* forced = std::getenv("TARNWICK_SCREENSHOT");
    if (!forced) return false;
    for (const char* name : {"screencopy", "grim", "portal"})
        if (std::strcmp(forced, name) == 0) return true;
    return false;
}

ShotPath chooseShotPath(bool window)
{
    const char* forced = std::getenv("TARNWICK_SCREENSHOT");
    if (forced && std::strcmp(forced, "portal") == 0) return ShotPath::Portal;
    if (forced && std::strcmp(forced, "grim") == 0) return ShotPath::Grim;
    if (forced && std::strcmp(forced, "screencopy") == 0) return ShotPath::Screencopy;
    // Tested before the probe, so a window capture without SWAYSOCK settles on the portal without
    // opening a connection. An unknown forced value gets here as if none were set.
    if (window && !compositorTellsFocusedWindow()) return ShotPath::Portal;
    return offersScreencopy() ? ShotPath::Screencopy : ShotPath::Portal;
}

WaylandScreen::FocusedWindow compositorFocusedWindow()
{
    if (!compositorTellsFocusedWindow()) return {};
    return [](const ScreenRect& picture, const std::optional<ScreenRect>& layout) {
        return swayFocusedWindow(swaySocketPath(), picture, layout);
    };
}

WaylandScreen::Outputs compositorOutputs()
{
    if (!compositorTellsFocusedWindow()) return {};
    return [] { return swayOutputs(swaySocketPath()); };
}

std::unique_ptr<ScreenshotTaker> openCompositorTaker(ShotPath path)
{
    // Every path but Grim gets screencopy here, so a caller has to deal with Portal itself.
    if (path == ShotPath::Grim) return std::make_unique<GrimShot>();
    return std::make_unique<ScreencopyShot>(std::make_unique<GrimShot>());
}

std::unique_ptr<WaylandScreen> openCompositorScreen(ShotPath path)
{
    return std::make_unique<WaylandScreen>(openCompositorTaker(path), compositorFocusedWindow(),
                                           WaylandScreen::SizeHint(), compositorOutputs());
}
