#include "hotkeys/HotKeyItem.h"

void HotKeyItem::SetEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    if (v)
        Register();
    else
        Unregister();
}

void HotKeyItem::SetVirtKey(VirtualKey k)
{
    if (k == key_) return;
    key_ = k;
    if (k == vkNone) SetEnabled(false);
}

void HotKeyItem::SetModifiers(ModifierSet m)
{
    if (m != modifiers_ && key_ != vkNone) modifiers_ = m;
}

void HotKeyItem::Register()
{
    registered_ = false;
    refusal_ = GrabRefusal::None;
    if (key_ == vkNone) return;  // enabled but without a key: dead
    registered_ = backend_.grab(id_, modifiers_, key_);
    if (!registered_) refusal_ = backend_.lastRefusal();
}

void HotKeyItem::Unregister()
{
    if (registered_) registered_ = !backend_.ungrab(id_);
}
