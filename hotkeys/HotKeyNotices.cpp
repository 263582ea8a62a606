/*
 * Decides which hotkey failures to announce and words them. update compares each item's key and
 * refusal with what told_ remembers for it, and passes new failures to hotKeyNoticeText, which
 * names the key through keyLabel. It only reads the items' state, so it should be called after
 * they have been registered or rebound.
 */
#include "hotkeys/HotKeyNotices.h"

std::vector<std::string> HotKeyNotices::update(HotKeySet& hotKeys)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 2 && i < hotKeys.count(); ++i) {
        HotKeyItem& item = hotKeys.item(i);
        const GrabRefusal why = item.refusal();
        const bool dead = item.enabled() && !item.registered() && item.virtKey() != vkNone;
        if (!dead || why == GrabRefusal::None || why == GrabRefusal::Unsupported) {
            // Forgetting here is what lets the same failure be told again after the key has worked
            // in between.
            told_[i].reset();
            continue;
        }
        const Told now{item.virtKey(), why};
        // Both key and reason must match: the same key refused for another reason is told again.
        if (told_[i] == now) continue;
        told_[i] = now;
        // The set's constructor adds both items, so 1 - i is a valid index. Only the keys are
        // compared below, not the modifiers.
        HotKeyItem& other = hotKeys.item(1 - i);
        const bool otherHolds = other.registered() && other.virtKey() == item.virtKey();
        texts.push_back(hotKeyNoticeText(i, item.virtKey(), why, otherHolds));
    }
    return texts;
}

std::string hotKeyNoticeText(int item, VirtualKey key, GrabRefusal why, bool otherHoldsKey)
{
    const std::string self = item == 0 ? "screen" : "window";
    const std::string other = item == 0 ? "window" : "screen";
    const std::string list = item == 0 ? "\"Screen HKey:\"" : "\"Window HKey:\"";
    const std::string label = keyLabel(key);
    const std::string head = label + " does not work as the " + self + " hotkey: ";
    switch (why) {
        case GrabRefusal::HeldElsewhere:
            return head + "another program holds that key. Choose another key at " + list +
                   " in Settings, or have the desktop's own shortcut for " + label + " run \"tarnwick capture " + self +
                   "\".";
        case GrabRefusal::NoSuchKey:
            return head + "this keyboard has no such key. Choose another key at " + list +
                   " in Settings, or bind \"tarnwick capture " + self + "\" in the desktop's keyboard shortcuts.";
        case GrabRefusal::HeldByOwnHotKey:
            if (otherHoldsKey)
                return head + "it is already the " + other + " hotkey. Choose another key for one of them in Settings.";
            // Bound while the other hotkey still had the key, which has moved on since.
            return head + "the " + other + " hotkey still held it when it was bound. Pick it again at " + list +
                   " in Settings.";
        case GrabRefusal::None:
        case GrabRefusal::Unsupported:
            break;
    }
    // Empty for reasons that have no advice; update filters these out beforehand, so it adds no
    // empty text.
    return {};
}

std::string keyLabel(VirtualKey key)
{
    switch (key) {
        case vkSnapshot:
            return "Print Screen";
        case vkScroll:
            return "Scroll Lock";
        case vkNumlock:
            return "Num Lock";
        case vkCapital:
            return "Caps Lock";
        case vkPrior:
            return "Page Up";
        case vkNext:
            return "Page Down";
        case vkBack:
            return "Backspace";
        case vkReturn:
            return "Enter";
        case vkApps:
            return "Menu";
        default:
            break;
    }
    // The numpad codes are consecutive, so the distance from vkNumpad0 is the digit: vkNumpad0 + 5
    // gives "Numpad 5".
    if (key >= vkNumpad0 && key <= vkNumpad9) return "Numpad " + std::to_string(key - vkNumpad0);
    return virtKeyName(key).substr(2);  // "vkF5" -> "F5"
}
