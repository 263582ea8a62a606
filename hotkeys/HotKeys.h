#pragma once
// The two system-wide hotkeys: items with the enabled/key/modifier rules,
// the component that owns them, and the rebinding sequence. The operating
// system's side (claiming a key, announcing presses) is a HotKeyBackend, so
// this logic runs the same on X11 and in tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hotkeys/VirtKeys.h"

// Modifier keys as a set of bits.
enum TModifier : unsigned { modShift = 1, modControl = 2, modAlt = 4, modWin = 8 };
using TModifiers = unsigned;

// The Windows modifier mask of a set (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8).
unsigned ModifierMask(TModifiers modifiers);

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
    virtual bool grab(int id, TModifiers modifiers, TVirtKey key) = 0;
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

class TAMHotKeys;

class THotKeyItem {
public:
    int ID() const { return id_; }
    bool Enabled() const { return enabled_; }
    TVirtKey VirtKey() const { return key_; }
    TModifiers Modifiers() const { return modifiers_; }
    bool Registered() const { return registered_; }
    // Why the last registration failed; None when it held or there was no key.
    GrabRefusal Refusal() const { return refusal_; }

    // No change, no effect. Otherwise stores v and registers (true) or
    // releases (false) the item.
    void SetEnabled(bool v);
    // Stores a new key without touching the registration: a registered item
    // keeps its old key until disabled. vkNone also disables the item.
    void SetVirtKey(TVirtKey k);
    // Stored only when different and the item has a key; no re-registration.
    void SetModifiers(TModifiers m);

    // Called on a press of the item's registered key.
    std::function<void()> OnHotKey;

private:
    friend class TAMHotKeys;
    THotKeyItem(HotKeyBackend& backend, int id) : backend_(backend), id_(id) {}
    void Register();
    void Unregister();

    HotKeyBackend& backend_;
    int id_;
    bool enabled_ = false;
    TVirtKey key_ = vkNone;
    TModifiers modifiers_ = 0;
    bool registered_ = false;
    GrabRefusal refusal_ = GrabRefusal::None;
};

// The main form's hotkey component. It starts with the design's two items:
// ID 0 on Print Screen (screen hotkey) and ID 1 on Scroll Lock (window
// hotkey), enabled, no modifiers, registered only by RegisterAll().
class TAMHotKeys {
public:
    explicit TAMHotKeys(HotKeyBackend& backend);
    ~TAMHotKeys();  // releases what is registered
    TAMHotKeys(const TAMHotKeys&) = delete;
    TAMHotKeys& operator=(const TAMHotKeys&) = delete;

    int Count() const { return int(items_.size()); }
    THotKeyItem& Item(int index) { return *items_.at(std::size_t(index)); }
    // A further item with the next ID; Enabled is applied before the key.
    THotKeyItem& Add(bool enabled, TVirtKey key, TModifiers modifiers = 0);

    // Once the owner's components exist: registers every enabled item that
    // holds no registration yet.
    void RegisterAll();
    // A press announced for an ID (low 16 bits): runs that item's handler.
    void Dispatch(int id);
    // Window destruction: every registered item is disabled, which releases it.
    void Release();

private:
    HotKeyBackend& backend_;
    std::vector<std::unique_ptr<THotKeyItem>> items_;
};

// The settings window's rebinding of item `item` to the key of `listIndex`:
// disable, set the key, enable. The first step is what makes a new key count.
void RebindHotKey(TAMHotKeys& hotKeys, int item, int listIndex);
