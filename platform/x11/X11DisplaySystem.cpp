/*
 * Bundles the X11 screen, pointer and window parts in one object that owns them, so the references
 * it returns live only as long as it does.
 */
#include "platform/x11/X11DisplaySystem.h"

#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/X11Screen.h"
#include "platform/x11/X11Windows.h"

namespace {

class X11DisplaySystem : public DisplaySystem {
public:
    ScreenSource& screen() override { return screen_; }
    PointerSource& pointer() override { return pointer_; }
    WindowSystem& windows() override { return windows_; }
    // Each call makes a new backend, which belongs to the caller.
    std::unique_ptr<HotKeyBackend> openHotKeys() override { return std::make_unique<X11HotKeys>(); }

private:
    X11Screen screen_;
    X11Pointer pointer_;
    X11Windows windows_;
};

}  // namespace

std::unique_ptr<DisplaySystem> openX11DisplaySystem()
{
    return std::make_unique<X11DisplaySystem>();
}
