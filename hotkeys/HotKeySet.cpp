/*
 * Owns the hotkey items and routes the backend's presses to them by ID. Construction only stores
 * keys; registerAll claims them later.
 */
#include "hotkeys/HotKeySet.h"

HotKeySet::HotKeySet(HotKeyBackend& backend) : backend_(backend)
{
    backend_.setPressHandler([this](int id) { dispatch(id); });
    add(true, vkSnapshot);
    add(true, vkScroll);
}

HotKeySet::~HotKeySet()
{
    release();
    // The handler holds this, so it must not outlive the set.
    backend_.setPressHandler(nullptr);
}

HotKeyItem& HotKeySet::add(bool enabled, VirtualKey key, ModifierSet modifiers)
{
    // count() is read before the item is added, so an item's ID equals its index.
    items_.push_back(std::unique_ptr<HotKeyItem>(new HotKeyItem(backend_, count())));
    HotKeyItem& item = *items_.back();
    item.setEnabled(enabled);  // no key yet, so nothing is registered
    item.setVirtKey(key);
    item.setModifiers(modifiers);
    return item;
}

void HotKeySet::registerAll()
{
    for (auto& item : items_)
        if (item->enabled() && !item->registered()) item->registerKey();
}

void HotKeySet::dispatch(int id)
{
    id &= 0xFFFF;
    for (auto& item : items_)
        if (item->id() == id) {
            if (item->OnHotKey) item->OnHotKey();
            return;
        }
}

void HotKeySet::release()
{
    for (auto& item : items_)
        if (item->registered()) item->setEnabled(false);
}

void rebindHotKey(HotKeySet& hotKeys, int item, int listIndex)
{
    HotKeyItem& it = hotKeys.item(item);
    // Enabling an already enabled item does nothing, so without this the old key would stay
    // claimed.
    it.setEnabled(false);
    it.setVirtKey(indexToVirtKey(listIndex));
    it.setEnabled(true);
}
