// Real key presses (XTest, from a second X connection) against the grabs
// that the hotkey items make on the application's own connection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include "hotkeys/HotKeySet.h"
#include "platform/x11/X11HotKeys.h"
#include "tests/fixtures/X11Probe.h"

namespace {

// The hotkey set on real grabs, with a third item on F12 that
// marks the end of a series of presses.
struct Component {
    X11HotKeys backend;
    HotKeySet hotKeys{backend};
    std::string fired;

    Component()
    {
        hotKeys.item(0).OnHotKey = [this] { fired += "0"; };
        hotKeys.item(1).OnHotKey = [this] { fired += "1"; };
        hotKeys.add(true, vkF12).OnHotKey = [this] { fired += "."; };
    }
    void start(int desktopKey, int windowKey)
    {
        hotKeys.registerAll();
        rebindHotKey(hotKeys, 0, desktopKey);
        rebindHotKey(hotKeys, 1, windowKey);
    }
    // Presses the keys, then F12, and returns which handlers ran before F12's.
    std::string press(X11Probe& keyboard, std::initializer_list<uint32_t> keysyms)
    {
        fired.clear();
        for (uint32_t k : keysyms) keyboard.tapKey(k);
        keyboard.tapKey(XK_F12);
        QDeadlineTimer deadline(5000);
        while (fired.find('.') == std::string::npos && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_NE(fired.find('.'), std::string::npos) << "the end mark never arrived";
        return fired.substr(0, fired.find('.'));
    }
};

bool armed(HotKeyItem& item)
{
    return item.enabled() && item.registered();
}

TEST(X11HotKeys, PressesReachTheHandlersWhateverTheLockState)
{
    X11Probe keyboard;
    Component c;
    c.start(20, 101);
    ASSERT_TRUE(armed(c.hotKeys.item(0)) && armed(c.hotKeys.item(1)));
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock, XK_Print}), "010");

    keyboard.tapKey(XK_Num_Lock);
    ASSERT_NE(keyboard.modifierState(), 0) << "NumLock did not lock";
    EXPECT_EQ(c.press(keyboard, {XK_Print}), "0");
    keyboard.tapKey(XK_Caps_Lock);
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "01");
    keyboard.tapKey(XK_Num_Lock);
    keyboard.tapKey(XK_Caps_Lock);
    EXPECT_EQ(keyboard.modifierState(), 0);
}

TEST(X11HotKeys, SwappedDefaultsLeaveOnlyTheWindowHotkeyOnPrintScreen)
{
    X11Probe keyboard;
    Component c;
    c.start(101, 20);
    EXPECT_FALSE(c.hotKeys.item(0).registered());
    EXPECT_TRUE(armed(c.hotKeys.item(1)));
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "1");
}

TEST(X11HotKeys, KeyHeldByAnotherClientLeavesTheItemDeadAndHoldsNothing)
{
    X11Probe keyboard, other;
    ASSERT_TRUE(other.grabKey(XK_Print, 0));  // only the plain variant
    {
        Component c;
        c.start(20, 101);
        EXPECT_TRUE(c.hotKeys.item(0).enabled());
        EXPECT_FALSE(c.hotKeys.item(0).registered());
        EXPECT_EQ(c.hotKeys.item(0).refusal(), GrabRefusal::HeldElsewhere);
        keyboard.tapKey(XK_Num_Lock);
        EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "1");
        keyboard.tapKey(XK_Num_Lock);
        // None of Print's lock variants stayed with us: the other client
        // can now take the key with any modifiers.
        other.ungrabKey(XK_Print);
        EXPECT_TRUE(other.grabKey(XK_Print, XCB_MOD_MASK_ANY));
        other.ungrabKey(XK_Print);
    }
}

TEST(X11HotKeys, RebindingMovesTheGrabAndReleaseFreesEverything)
{
    X11Probe keyboard, other;
    {
        Component c;
        c.start(20, 101);
        rebindHotKey(c.hotKeys, 0, 80);  // F5
        EXPECT_EQ(c.press(keyboard, {XK_Print, XK_F5}), "0");
        EXPECT_TRUE(other.grabKey(XK_Print, XCB_MOD_MASK_ANY));
        other.ungrabKey(XK_Print);
        EXPECT_FALSE(other.grabKey(XK_F5, XCB_MOD_MASK_ANY));

        // Our own second item cannot take F5 while the first holds it.
        rebindHotKey(c.hotKeys, 1, 80);
        EXPECT_FALSE(c.hotKeys.item(1).registered());
        EXPECT_EQ(c.hotKeys.item(1).refusal(), GrabRefusal::HeldByOwnHotKey);
        EXPECT_EQ(c.press(keyboard, {XK_F5, XK_Scroll_Lock}), "0");
    }
    for (uint32_t k : {XK_F5, XK_Scroll_Lock, XK_F12}) {
        EXPECT_TRUE(other.grabKey(k, XCB_MOD_MASK_ANY)) << k;
        other.ungrabKey(k);
    }
}

TEST(X11HotKeys, KeyMissingFromTheKeyboardMapIsDead)
{
    X11Probe keyboard;
    int missing = -1;
    for (int i = 1; i < kVirtKeyCount && missing < 0; ++i)
        if (!keyboard.keycode(virtKeyKeysym(VirtualKey(i)))) missing = i;
    ASSERT_GE(missing, 0) << "every key has a keycode in this map";
    Component c;
    c.start(missing, 101);
    EXPECT_TRUE(c.hotKeys.item(0).enabled());
    EXPECT_FALSE(c.hotKeys.item(0).registered()) << virtKeyName(VirtualKey(missing));
    EXPECT_EQ(c.hotKeys.item(0).refusal(), GrabRefusal::NoSuchKey);
}

}  // namespace
