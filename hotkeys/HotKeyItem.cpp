/*
 * Keeps the wanted state (enabled_, key_, modifiers_) apart from what the backend granted
 * (registered_, refusal_), and asks the backend only when enabled_ changes or HotKeySet calls
 * registerKey.
 */
#include "hotkeys/HotKeyItem.h"

void HotKeyItem::setEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    if (v)
        registerKey();
    else
        unregister();
}

void HotKeyItem::setVirtKey(VirtualKey k)
{
    if (k == key_) return;
    key_ = k;
    if (k == vkNone) setEnabled(false);
}

void HotKeyItem::setModifiers(ModifierSet m)
{
    if (m != modifiers_ && key_ != vkNone) modifiers_ = m;
}

void HotKeyItem::registerKey()
{
    registered_ = false;
    refusal_ = GrabRefusal::None;
    if (key_ == vkNone) return;  // enabled but without a key: dead
    registered_ = backend_.grab(id_, modifiers_, key_);
    if (!registered_) refusal_ = backend_.lastRefusal();
}

void HotKeyItem::unregister()
{
    // If the backend refuses the release, the item still counts as registered.
    if (registered_) registered_ = !backend_.ungrab(id_);
}
