#pragma once
// One system-wide hotkey: its enabled/key/modifier rules and its
// registration through a HotKeyBackend.

#include <functional>

#include "hotkeys/HotKeyBackend.h"

class HotKeySet;

class HotKeyItem {
public:
    int id() const { return id_; }
    bool enabled() const { return enabled_; }
    VirtualKey virtKey() const { return key_; }
    ModifierSet modifiers() const { return modifiers_; }
    bool registered() const { return registered_; }
    // Why the last registration failed; None when it held or there was no key.
    GrabRefusal refusal() const { return refusal_; }

    // No change, no effect. Otherwise stores v and registers (true) or
    // releases (false) the item.
    void setEnabled(bool v);
    // Stores a new key without touching the registration: a registered item
    // keeps its old key until disabled. vkNone also disables the item.
    void setVirtKey(VirtualKey k);
    // Stored only when different and the item has a key; no re-registration.
    void setModifiers(ModifierSet m);

    // Called on a press of the item's registered key.
    std::function<void()> OnHotKey;

private:
    friend class HotKeySet;
    HotKeyItem(HotKeyBackend& backend, int id) : backend_(backend), id_(id) {}
    void registerKey();
    void unregister();

    HotKeyBackend& backend_;
    int id_;
    bool enabled_ = false;
    VirtualKey key_ = vkNone;
    ModifierSet modifiers_ = 0;
    bool registered_ = false;
    GrabRefusal refusal_ = GrabRefusal::None;
};
