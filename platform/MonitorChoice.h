#pragma once
// Which monitor a screen capture takes, from the words a user gives
// (`--monitor`, config.ini's [settings] monitor): window-free, so the
// choice is the same in the tray program and the one-shot command.
//   ""        the display system's usual one: the focused monitor where it
//             tells one (Wayland), else the primary
//   primary   the monitor marked primary (the first when none is)
//   pointer   the monitor under the pointer (the primary when the pointer
//             cannot be read or lies on none)
//   all       the whole desktop
//   NAME      the monitor of that name; an unknown name is an error that
//             lists the names there are

#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenSource.h"

struct MonitorPick {
    std::optional<ScreenRect> rect;  // desktop pixels; none: error says why
    std::string error;
};

MonitorPick pickMonitor(const std::string& choice, const std::vector<Monitor>& monitors, const ScreenRect& desktop,
                        const std::optional<ScreenPoint>& pointer, const std::string& focused);
