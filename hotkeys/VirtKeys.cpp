#include "hotkeys/VirtKeys.h"

#include <X11/keysym.h>

namespace {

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
constexpr uint32_t kKeypadOperators[] = {XK_KP_Multiply, XK_KP_Add,     XK_KP_Separator,
                                         XK_KP_Subtract, XK_KP_Decimal, XK_KP_Divide};

std::vector<std::string> Names()
{
    return std::vector<std::string>(std::begin(kNames), std::end(kNames));
}

}  // namespace

const uint8_t VirtKeyCodes[kVirtKeyCount] = {
    0x00, 0x03, 0x08, 0x09, 0x0C, 0x0D, 0x13, 0x14, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x41, 0x42,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
    0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D,
    0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x90, 0x91, 0x5D,
};

std::string VirtKeyName(VirtualKey key)
{
    return key < kVirtKeyCount ? kNames[key] : "";
}

std::vector<std::string> ScreenKeyListTexts()
{
    auto texts = Names();
    texts[vkF3] = "VkF3";
    return texts;
}

std::vector<std::string> WindowKeyListTexts()
{
    auto texts = ScreenKeyListTexts();
    texts[vkScroll] = "vkScrollLock";
    return texts;
}

VirtualKey IndexToVirtKey(int index)
{
    return index >= 0 && index < kVirtKeyCount ? static_cast<VirtualKey>(index) : vkNone;
}

uint32_t VirtKeyKeysym(VirtualKey key)
{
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
