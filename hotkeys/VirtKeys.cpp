/*
 * Turns key ordinals into names, list texts and X keysyms. The name table and the first keysym
 * table are indexed by ordinal, and the range tests in virtKeyKeysym rely on the same enumeration
 * order, so a key that is inserted or moved must be changed in all of them together. The window
 * list starts from the screen list, which starts from the plain names, so a text replaced in the
 * screen list shows up in both.
 */
#include "hotkeys/VirtKeys.h"

#include <X11/keysym.h>

namespace {

// An initializer list that is too short still compiles and leaves null pointers at the end, from
// which names() cannot build strings.
constexpr const char* kNames[kVirtKeyCount] = {
    "vkNone",      "vkCancel",   "vkBack",    "vkTab",     "vkClear",    "vkReturn",  "vkPause",    "vkCapital",
    "vkEscape",    "vkSpace",    "vkPrior",   "vkNext",    "vkEnd",      "vkHome",    "vkLeft",     "vkUp",
    "vkRight",     "vkDown",     "vkSelect",  "vkExecute", "vkSnapshot", "vkInsert",  "vkDelete",   "vkHelp",
    "vk0",         "vk1",        "vk2",       "vk3",       "vk4",        "vk5",       "vk6",        "vk7",
    "vk8",         "vk9",        "vkA",       "vkB",       "vkC",        "vkD",       "vkE",        "vkF",
    "vkG",         "vkH",        "vkI",       "vkJ",       "vkK",        "vkL",       "vkM",        "vkN",
    "vkO",         "vkP",        "vkQ",       "vkR",       "vkS",        "vkT",       "vkU",        "vkV",
    "vkW",         "vkX",        "vkY",       "vkZ",       "vkNumpad0",  "vkNumpad1", "vkNumpad2",  "vkNumpad3",
    "vkNumpad4",   "vkNumpad5",  "vkNumpad6", "vkNumpad7", "vkNumpad8",  "vkNumpad9", "vkMultiply", "vkAdd",
    "vkSeparator", "vkSubtract", "vkDecimal", "vkDivide",  "vkF1",       "vkF2",      "vkF3",       "vkF4",
    "vkF5",        "vkF6",       "vkF7",      "vkF8",      "vkF9",       "vkF10",     "vkF11",      "vkF12",
    "vkF13",       "vkF14",      "vkF15",     "vkF16",     "vkF17",      "vkF18",     "vkF19",      "vkF20",
    "vkF21",       "vkF22",      "vkF23",     "vkF24",     "vkNumlock",  "vkScroll",  "vkApps",
};

// Keys whose keysym does not follow from a run of neighbours.
constexpr uint32_t kSingleKeysyms[] = {
    0,         XK_Cancel, XK_BackSpace, XK_Tab,     XK_Clear, XK_Return, XK_Pause,  XK_Caps_Lock,
    XK_Escape, XK_space,  XK_Prior,     XK_Next,    XK_End,   XK_Home,   XK_Left,   XK_Up,
    XK_Right,  XK_Down,   XK_Select,    XK_Execute, XK_Print, XK_Insert, XK_Delete, XK_Help,
};
// Same order as vkMultiply to vkDivide, counted from 0.
constexpr uint32_t kKeypadOperators[] = {XK_KP_Multiply, XK_KP_Add,     XK_KP_Separator,
                                         XK_KP_Subtract, XK_KP_Decimal, XK_KP_Divide};

std::vector<std::string> names()
{
    return std::vector<std::string>(std::begin(kNames), std::end(kNames));
}

}  // namespace

std::string virtKeyName(VirtualKey key)
{
    // A VirtualKey is one byte and can hold 103 to 255, past the end of the table; those values
    // give an empty string.
    return key < kVirtKeyCount ? kNames[key] : "";
}

std::vector<std::string> screenKeyListTexts()
{
    auto texts = names();
    texts[vkF3] = "VkF3";
    return texts;
}

std::vector<std::string> windowKeyListTexts()
{
    auto texts = screenKeyListTexts();
    texts[vkScroll] = "vkScrollLock";
    return texts;
}

VirtualKey indexToVirtKey(int index)
{
    // The range is checked before the cast, because narrowing to a byte would turn 256 into 0.
    return index >= 0 && index < kVirtKeyCount ? static_cast<VirtualKey>(index) : vkNone;
}

uint32_t virtKeyKeysym(VirtualKey key)
{
    // The tests go up by ordinal, so each needs only an upper bound: vkC is 36, fails the first
    // two and gives XK_a + 2, which is XK_c.
    if (key <= vkHelp) return kSingleKeysyms[key];
    if (key <= vk9) return XK_0 + (key - vk0);
    if (key <= vkZ) return XK_a + (key - vkA);  // a letter key's own keysym is lower case
    if (key <= vkNumpad9) return XK_KP_0 + (key - vkNumpad0);
    if (key <= vkDivide) return kKeypadOperators[key - vkMultiply];
    if (key <= vkF24) return XK_F1 + (key - vkF1);
    if (key == vkNumlock) return XK_Num_Lock;
    if (key == vkScroll) return XK_Scroll_Lock;
    if (key == vkApps) return XK_Menu;
    return 0;
}
