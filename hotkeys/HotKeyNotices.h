#pragma once
// What to tell the user about the screen and the window hotkey when one is
// wanted but holds no key (the "dead" state): which key, why, and what to do
// instead. Each hotkey's failure is told once: asking again while nothing
// changed gives nothing, and a hotkey that worked, lost its key or moved to
// another key is told about afresh when it fails again. Failures the user
// can do nothing about here (a display system without global hotkeys) and
// "no key" chosen on purpose are not told.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/HotKeySet.h"

class HotKeyNotices {
public:
    // The texts to show now for items 0 (screen) and 1 (window), in order.
    std::vector<std::string> update(HotKeySet& hotKeys);

private:
    struct Told {
        VirtualKey key;
        GrabRefusal why;
        bool operator==(const Told&) const = default;
    };
    std::array<std::optional<Told>, 2> told_;
};

// The text for hotkey `item` (0 screen, 1 window) that could not claim
// `key`; `otherHoldsKey`: the other hotkey holds that key now.
std::string hotKeyNoticeText(int item, VirtualKey key, GrabRefusal why, bool otherHoldsKey);

// The key as a keyboard's label names it ("Print Screen", "F5").
std::string keyLabel(VirtualKey key);
