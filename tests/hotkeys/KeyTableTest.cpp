#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "hotkeys/HotKeySet.h"
#include "hotkeys/VirtKeys.h"

namespace {

TEST(KeyTable, ListTextsCodesAndIndexes)
{
    const auto screen = ScreenKeyListTexts();
    const auto window = WindowKeyListTexts();
    ASSERT_EQ(screen.size(), 103u);
    ASSERT_EQ(window.size(), 103u);
    for (int i = 0; i < 103; ++i)
        if (i != 78 && i != 101) {
            EXPECT_EQ(screen[i], VirtKeyName(VirtualKey(i)));
            EXPECT_EQ(window[i], screen[i]);
        }
    EXPECT_EQ(screen[0], "vkNone");
    EXPECT_EQ(screen[20], "vkSnapshot");
    EXPECT_EQ(screen[78], "VkF3");
    EXPECT_EQ(window[78], "VkF3");
    EXPECT_EQ(screen[101], "vkScroll");
    EXPECT_EQ(window[101], "vkScrollLock");
    EXPECT_EQ(screen[102], "vkApps");

    // One ordinal from each row of the code table, both ends of the runs.
    const std::pair<VirtualKey, int> codes[] = {
        {vkNone, 0},       {vkCancel, 0x03},  {vkClear, 0x0C},    {vkPause, 0x13},   {vkEscape, 0x1B},
        {vkSpace, 0x20},   {vkDown, 0x28},    {vkSelect, 0x29},   {vkExecute, 0x2B}, {vkSnapshot, 0x2C},
        {vkHelp, 0x2F},    {vk0, 0x30},       {vk9, 0x39},        {vkA, 0x41},       {vkZ, 0x5A},
        {vkNumpad0, 0x60}, {vkNumpad9, 0x69}, {vkMultiply, 0x6A}, {vkDivide, 0x6F},  {vkF1, 0x70},
        {vkF24, 0x87},     {vkNumlock, 0x90}, {vkScroll, 0x91},   {vkApps, 0x5D}};
    for (auto [key, code] : codes) EXPECT_EQ(VirtKeyCodes[key], code) << VirtKeyName(key);

    for (auto [index, key] : {std::pair{-1, vkNone},
                              {0, vkNone},
                              {20, vkSnapshot},
                              {101, vkScroll},
                              {102, vkApps},
                              {103, vkNone},
                              {100000, vkNone}})
        EXPECT_EQ(IndexToVirtKey(index), key) << index;
}

TEST(KeyTable, KeysymsOfTheSameMeaning)
{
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
    for (auto [key, sym] : syms) EXPECT_EQ(VirtKeyKeysym(key), sym) << VirtKeyName(key);
}

TEST(KeyTable, ModifierMaskOfTheHotkeyRegistration)
{
    EXPECT_EQ(ModifierMask(0), 0u);
    EXPECT_EQ(ModifierMask(modShift), 4u);
    EXPECT_EQ(ModifierMask(modControl), 2u);
    EXPECT_EQ(ModifierMask(modAlt), 1u);
    EXPECT_EQ(ModifierMask(modWin), 8u);
    EXPECT_EQ(ModifierMask(modShift | modAlt), 5u);
}

}  // namespace
