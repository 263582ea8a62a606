#pragma once
// The two system-wide hotkeys and the rebinding sequence.

#include <memory>
#include <vector>

#include "hotkeys/HotKeyBackend.h"
#include "hotkeys/HotKeyItem.h"

// The tray program's set of hotkeys. It starts with its two items:
// ID 0 on Print Screen (screen hotkey) and ID 1 on Scroll Lock (window
// hotkey), enabled, no modifiers, registered only by RegisterAll().
class HotKeySet {
public:
    explicit HotKeySet(HotKeyBackend& backend);
    ~HotKeySet();  // releases what is registered
    HotKeySet(const HotKeySet&) = delete;
    HotKeySet& operator=(const HotKeySet&) = delete;

    int count() const { return int(items_.size()); }
    HotKeyItem& item(int index) { return *items_.at(std::size_t(index)); }
    // A further item with the next ID; Enabled is applied before the key.
    HotKeyItem& add(bool enabled, VirtualKey key, ModifierSet modifiers = 0);

    // Once the owner's components exist: registers every enabled item that
    // holds no registration yet.
    void registerAll();
    // A press announced for an ID (low 16 bits): runs that item's handler.
    void dispatch(int id);
    // Window destruction: every registered item is disabled, which releases it.
    void release();

private:
    HotKeyBackend& backend_;
    std::vector<std::unique_ptr<HotKeyItem>> items_;
};

// The settings window's rebinding of item `item` to the key of `listIndex`:
// disable, set the key, enable. The first step is what makes a new key count.
void rebindHotKey(HotKeySet& hotKeys, int item, int listIndex);
