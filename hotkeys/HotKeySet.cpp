#include "hotkeys/HotKeySet.h"

HotKeySet::HotKeySet(HotKeyBackend& backend) : backend_(backend)
{
    backend_.setPressHandler([this](int id) { Dispatch(id); });
    Add(true, vkSnapshot);
    Add(true, vkScroll);
}

HotKeySet::~HotKeySet()
{
    Release();
    backend_.setPressHandler(nullptr);
}

HotKeyItem& HotKeySet::Add(bool enabled, VirtualKey key, ModifierSet modifiers)
{
    items_.push_back(std::unique_ptr<HotKeyItem>(new HotKeyItem(backend_, Count())));
    HotKeyItem& item = *items_.back();
    item.SetEnabled(enabled);  // no key yet, so nothing is registered
    item.SetVirtKey(key);
    item.SetModifiers(modifiers);
    return item;
}

void HotKeySet::RegisterAll()
{
    for (auto& item : items_)
        if (item->Enabled() && !item->Registered()) item->Register();
}

void HotKeySet::Dispatch(int id)
{
    id &= 0xFFFF;
    for (auto& item : items_)
        if (item->ID() == id) {
            if (item->OnHotKey) item->OnHotKey();
            return;
        }
}

void HotKeySet::Release()
{
    for (auto& item : items_)
        if (item->Registered()) item->SetEnabled(false);
}

void RebindHotKey(HotKeySet& hotKeys, int item, int listIndex)
{
    HotKeyItem& it = hotKeys.Item(item);
    it.SetEnabled(false);
    it.SetVirtKey(IndexToVirtKey(listIndex));
    it.SetEnabled(true);
}
