/*
 * Checks the fixed tables behind the hotkey settings: the texts of the two key lists, the step
 * from a list index to a VirtualKey, and the X11 keysym of a key. A list index and the value of
 * its VirtualKey are the same number, so moving an entry in one place without the other would make
 * a stored index mean a different key.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "hotkeys/HotKeySet.h"
#include "hotkeys/VirtKeys.h"

namespace {

TEST(KeyTable, ListTextsAndIndexes)
{
    const auto screen = screenKeyListTexts();
    const auto window = windowKeyListTexts();
    // Asserted, not just expected, because the loop and the lookups below index up to 102.
    ASSERT_EQ(screen.size(), 103u);
    ASSERT_EQ(window.size(), 103u);
    // Two entries are left to the exact checks below: 78 is spelled with a capital V in both
    // lists, and 101 has a different text in each.
    for (int i = 0; i < 103; ++i)
        if (i != 78 && i != 101) {
            EXPECT_EQ(screen[i], virtKeyName(VirtualKey(i)));
            EXPECT_EQ(window[i], screen[i]);
        }
    EXPECT_EQ(screen[0], "vkNone");
    EXPECT_EQ(screen[20], "vkSnapshot");
    EXPECT_EQ(screen[78], "VkF3");
    EXPECT_EQ(window[78], "VkF3");
    EXPECT_EQ(screen[101], "vkScroll");
    EXPECT_EQ(window[101], "vkScrollLock");
    EXPECT_EQ(screen[102], "vkApps");

    // Valid indexes run from 0 to 102; anything below or above, such as -1 or 103, gives vkNone
    // and not a neighbouring key. The first pair is spelled out because bare braces have no type
    // from which the list's element type could be deduced.
    for (auto [index, key] : {std::pair{-1, vkNone},
                              {0, vkNone},
                              {20, vkSnapshot},
                              {101, vkScroll},
                              {102, vkApps},
                              {103, vkNone},
                              {100000, vkNone}})
        EXPECT_EQ(indexToVirtKey(index), key) << index;
}

TEST(KeyTable, KeysymsOfTheSameMeaning)
{
    // A key without a keysym gives 0, as vkNone does. Letters map to the lower-case keysyms, so
    // vkA is XK_a and not XK_A, and the numpad digits map to the XK_KP_ keysyms, separate from
    // those of the top row.
    const std::pair<VirtualKey, uint32_t> syms[] = {{vkNone, 0},
                                                    {vkCancel, XK_Cancel},
                                                    {vkBack, XK_BackSpace},
                                                    {vkClear, XK_Clear},
                                                    {vkCapital, XK_Caps_Lock},
                                                    {vkSpace, XK_space},
                                                    {vkPrior, XK_Prior},
                                                    {vkNext, XK_Next},
                                                    {vkDown, XK_Down},
                                                    {vkSelect, XK_Select},
                                                    {vkExecute, XK_Execute},
                                                    {vkSnapshot, XK_Print},
                                                    {vkHelp, XK_Help},
                                                    {vk0, XK_0},
                                                    {vk9, XK_9},
                                                    {vkA, XK_a},
                                                    {vkZ, XK_z},
                                                    {vkNumpad0, XK_KP_0},
                                                    {vkNumpad9, XK_KP_9},
                                                    {vkMultiply, XK_KP_Multiply},
                                                    {vkSeparator, XK_KP_Separator},
                                                    {vkDecimal, XK_KP_Decimal},
                                                    {vkDivide, XK_KP_Divide},
                                                    {vkF1, XK_F1},
                                                    {vkF24, XK_F24},
                                                    {vkNumlock, XK_Num_Lock},
                                                    {vkScroll, XK_Scroll_Lock},
                                                    {vkApps, XK_Menu}};
    // A mismatch does not end the loop, so one run names each wrong key.
    for (auto [key, sym] : syms) EXPECT_EQ(virtKeyKeysym(key), sym) << virtKeyName(key);
}

}  // namespace
