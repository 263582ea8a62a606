/*
 * Resolves a monitor choice by early returns: the empty choice first, then the reserved words,
 * then a monitor's name. Only an unknown name yields an error. The other choices always give a
 * rectangle, if need be that of the first monitor, or the desktop when the list is empty.
 */
#include "platform/MonitorChoice.h"

namespace {

const Monitor* named(const std::vector<Monitor>& monitors, const std::string& name)
{
    // Unnamed monitors are skipped, so an empty focused name matches nothing and pickMonitor goes
    // on to the primary.
    for (const Monitor& m : monitors)
        if (!m.name.empty() && m.name == name) return &m;
    return nullptr;
}

ScreenRect primaryOf(const std::vector<Monitor>& monitors, const ScreenRect& desktop)
{
    for (const Monitor& m : monitors)
        if (m.primary) return m.rect;
    return monitors.empty() ? desktop : monitors.front().rect;
}

bool contains(const ScreenRect& r, const ScreenPoint& p)
{
    // Right and bottom edges are exclusive: with 1920-wide monitors at 0 and 1920, x = 1920
    // belongs only to the second.
    return p.x >= r.left && p.y >= r.top && p.x < r.right() && p.y < r.bottom();
}

std::string namesText(const std::vector<Monitor>& monitors)
{
    std::string names;
    for (const Monitor& m : monitors) {
        if (m.name.empty()) continue;
        names += (names.empty() ? "" : ", ") + m.name;
    }
    return names;
}

}  // namespace

MonitorPick pickMonitor(const std::string& choice, const std::vector<Monitor>& monitors, const ScreenRect& desktop,
                        const std::optional<ScreenPoint>& pointer, const std::string& focused)
{
    if (choice.empty()) {
        if (const Monitor* m = named(monitors, focused)) return {m->rect, {}};
        return {primaryOf(monitors, desktop), {}};
    }
    if (choice == "primary") return {primaryOf(monitors, desktop), {}};
    if (choice == "all") return {desktop, {}};
    if (choice == "pointer") {
        if (pointer)
            for (const Monitor& m : monitors)
                if (contains(m.rect, *pointer)) return {m.rect, {}};
        return {primaryOf(monitors, desktop), {}};
    }
    // Comes after the reserved words, so a monitor that is itself named "all" cannot be picked by
    // name.
    if (const Monitor* m = named(monitors, choice)) return {m->rect, {}};
    const std::string names = namesText(monitors);
    return {std::nullopt, "There is no monitor named '" + choice + "'; " +
                              (names.empty() ? std::string("this desktop names none")
                                             : "the monitors are: " + names + ", or primary, pointer, all")};
}
