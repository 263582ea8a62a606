#pragma once
// The display system's side of the hotkeys: claiming a key combination and
// announcing its presses, so that the hotkey logic runs the same on X11, on
// Wayland (where nothing can be claimed) and in tests.

#include <cstdint>
#include <functional>

#include "hotkeys/VirtKeys.h"

// Modifier keys as a set of bits.
enum Modifier : unsigned { modShift = 1, modControl = 2, modAlt = 4, modWin = 8 };
using ModifierSet = unsigned;

// Why a key could not be claimed, as far as the display system tells.
enum class GrabRefusal {
    None,
    Unsupported,      // the display system has no global hotkeys (or gives no reason)
    NoSuchKey,        // the keyboard has no key for it
    HeldByOwnHotKey,  // another of our own hotkeys holds it
    HeldElsewhere,    // another program holds it
};

// Claims and releases key combinations for a hotkey ID. A grab fails when
// the combination is held elsewhere, including by another ID of ours.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    virtual bool grab(int id, ModifierSet modifiers, VirtualKey key) = 0;
    virtual bool ungrab(int id) = 0;
    // Why the last failed grab failed.
    virtual GrabRefusal lastRefusal() const { return GrabRefusal::Unsupported; }
    // Where presses of grabbed combinations go, by ID.
    void setPressHandler(std::function<void(int id)> handler) { onPress_ = std::move(handler); }

protected:
    void pressed(int id) const
    {
        if (onPress_) onPress_(id);
    }

private:
    std::function<void(int)> onPress_;
};
