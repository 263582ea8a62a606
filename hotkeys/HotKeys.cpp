/*
 * Holds the hotkey rules and the component that owns the items. Items record key and modifiers
 * without claiming them; RegisterAll or a change of enabled state does that through the backend,
 * whose presses come back through Dispatch.
 */
#include "hotkeys/HotKeys.h"

unsigned ModifierMask(TModifiers m)
{
    // The two sets number their bits differently: modShift | modControl is 3 here and becomes 6.
    return (m & modAlt ? 1u : 0u) | (m & modControl ? 2u : 0u) | (m & modShift ? 4u : 0u) | (m & modWin ? 8u : 0u);
}

void THotKeyItem::SetEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    if (v)
        Register();
    else
        Unregister();
}

void THotKeyItem::SetVirtKey(TVirtKey k)
{
    if (k == key_) return;
    key_ = k;
    if (k == vkNone) SetEnabled(false);
}

void THotKeyItem::SetModifiers(TModifiers m)
{
    if (m != modifiers_ && key_ != vkNone) modifiers_ = m;
}

void THotKeyItem::Register()
{
    registered_ = false;
    refusal_ = GrabRefusal::None;
    if (key_ == vkNone) return;  // enabled but without a key: dead
    registered_ = backend_.grab(id_, modifiers_, key_);
    if (!registered_) refusal_ = backend_.lastRefusal();
}

void THotKeyItem::Unregister()
{
    // A refused release leaves the item registered.
    if (registered_) registered_ = !backend_.ungrab(id_);
}

TAMHotKeys::TAMHotKeys(HotKeyBackend& backend) : backend_(backend)
{
    backend_.setPressHandler([this](int id) { Dispatch(id); });
    Add(true, vkSnapshot);
    Add(true, vkScroll);
}

TAMHotKeys::~TAMHotKeys()
{
    // The keys are released while the backend is still attached, then the handler, which holds
    // this, is removed.
    Release();
    backend_.setPressHandler(nullptr);
}

THotKeyItem& TAMHotKeys::Add(bool enabled, TVirtKey key, TModifiers modifiers)
{
    items_.push_back(std::unique_ptr<THotKeyItem>(new THotKeyItem(backend_, Count())));
    THotKeyItem& item = *items_.back();
    item.SetEnabled(enabled);  // no key yet, so nothing is registered
    item.SetVirtKey(key);
    item.SetModifiers(modifiers);
    return item;
}

void TAMHotKeys::RegisterAll()
{
    for (auto& item : items_)
        if (item->Enabled() && !item->Registered()) item->Register();
}

void TAMHotKeys::Dispatch(int id)
{
    // Only the low 16 bits carry the ID: 0x10001 reaches item 1.
    id &= 0xFFFF;
    for (auto& item : items_)
        if (item->ID() == id) {
            if (item->OnHotKey) item->OnHotKey();
            return;
        }
}

void TAMHotKeys::Release()
{
    for (auto& item : items_)
        if (item->Registered()) item->SetEnabled(false);
}

void RebindHotKey(TAMHotKeys& hotKeys, int item, int listIndex)
{
    THotKeyItem& it = hotKeys.Item(item);
    it.SetEnabled(false);
    // If the index gives vkNone, the item ends up enabled but unregistered, with no refusal.
    it.SetVirtKey(IndexToVirtKey(listIndex));
    it.SetEnabled(true);
}
