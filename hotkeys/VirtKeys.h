#pragma once
// The hotkey key list: 103 keys in a fixed order, so that an index of the
// settings window's hotkey lists is a key ordinal.

#include <cstdint>
#include <string>
#include <vector>

enum VirtualKey : uint8_t {
    vkNone,
    vkCancel,
    vkBack,
    vkTab,
    vkClear,
    vkReturn,
    vkPause,
    vkCapital,
    vkEscape,
    vkSpace,
    vkPrior,
    vkNext,
    vkEnd,
    vkHome,
    vkLeft,
    vkUp,
    vkRight,
    vkDown,
    vkSelect,
    vkExecute,
    vkSnapshot,
    vkInsert,
    vkDelete,
    vkHelp,
    vk0,
    vk1,
    vk2,
    vk3,
    vk4,
    vk5,
    vk6,
    vk7,
    vk8,
    vk9,
    vkA,
    vkB,
    vkC,
    vkD,
    vkE,
    vkF,
    vkG,
    vkH,
    vkI,
    vkJ,
    vkK,
    vkL,
    vkM,
    vkN,
    vkO,
    vkP,
    vkQ,
    vkR,
    vkS,
    vkT,
    vkU,
    vkV,
    vkW,
    vkX,
    vkY,
    vkZ,
    vkNumpad0,
    vkNumpad1,
    vkNumpad2,
    vkNumpad3,
    vkNumpad4,
    vkNumpad5,
    vkNumpad6,
    vkNumpad7,
    vkNumpad8,
    vkNumpad9,
    vkMultiply,
    vkAdd,
    vkSeparator,
    vkSubtract,
    vkDecimal,
    vkDivide,
    vkF1,
    vkF2,
    vkF3,
    vkF4,
    vkF5,
    vkF6,
    vkF7,
    vkF8,
    vkF9,
    vkF10,
    vkF11,
    vkF12,
    vkF13,
    vkF14,
    vkF15,
    vkF16,
    vkF17,
    vkF18,
    vkF19,
    vkF20,
    vkF21,
    vkF22,
    vkF23,
    vkF24,
    vkNumlock,
    vkScroll,
    vkApps,
};
inline constexpr int kVirtKeyCount = 103;

// The enumeration name of a key ("vkSnapshot").
std::string virtKeyName(VirtualKey key);

// Item texts of the screen hotkey list (screenKeyList) and the window hotkey
// list (windowKeyList): the names, with ordinal 78 shown as "VkF3" in both and
// ordinal 101 as "vkScrollLock" in the window list.
std::vector<std::string> screenKeyListTexts();
std::vector<std::string> windowKeyListTexts();

// The key of a list index; vkNone for anything outside 0..102 (such as -1).
VirtualKey indexToVirtKey(int index);

// The X keysym of the same meaning (Print for vkSnapshot, ...); 0 for vkNone.
uint32_t virtKeyKeysym(VirtualKey key);
