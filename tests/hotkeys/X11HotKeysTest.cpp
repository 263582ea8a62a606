// Real key presses (XTest, from a second X connection) against the grabs
// that the hotkey items make on the application's own connection.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <cstdlib>

#include "hotkeys/HotKeys.h"
#include "platform/x11/X11HotKeys.h"

namespace {

// Another X client: presses keys and holds grabs of its own.
class OtherClient {
public:
    OtherClient()
    {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        syms_ = xcb_key_symbols_alloc(c_);
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(syms_);
        xcb_disconnect(c_);
    }
    xcb_keycode_t keycode(uint32_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, keysym);
        xcb_keycode_t k = codes ? codes[0] : 0;
        std::free(codes);
        return k;
    }
    void tap(uint32_t keysym)
    {
        xcb_keycode_t k = keycode(keysym);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_aux_sync();
    }
    bool grab(uint32_t keysym, uint16_t mask)
    {
        auto cookie = xcb_grab_key_checked(c_, 0, root_, mask, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* e = xcb_request_check(c_, cookie);
        std::free(e);
        return !e;
    }
    void ungrab(uint32_t keysym) { xcb_ungrab_key(c_, keycode(keysym), root_, XCB_MOD_MASK_ANY); xcb_aux_sync(); }
    // The server's current modifier state (lock modifiers included).
    uint16_t modifierState()
    {
        auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        uint16_t mask = r ? r->mask : 0;
        std::free(r);
        return mask & 0xFF;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_key_symbols_t* syms_;
};

// The main form's component on real grabs, with a third item on F12 that
// marks the end of a series of presses.
struct Component {
    X11HotKeys backend;
    TAMHotKeys hotKeys{backend};
    std::string fired;

    Component()
    {
        hotKeys.Item(0).OnHotKey = [this] { fired += "0"; };
        hotKeys.Item(1).OnHotKey = [this] { fired += "1"; };
        hotKeys.Add(true, vkF12).OnHotKey = [this] { fired += "."; };
    }
    void start(int desktopKey, int windowKey)
    {
        hotKeys.RegisterAll();
        RebindHotKey(hotKeys, 0, desktopKey);
        RebindHotKey(hotKeys, 1, windowKey);
    }
    // Presses the keys, then F12, and returns which handlers ran before F12's.
    std::string press(OtherClient& keyboard, std::initializer_list<uint32_t> keysyms)
    {
        fired.clear();
        for (uint32_t k : keysyms) keyboard.tap(k);
        keyboard.tap(XK_F12);
        QDeadlineTimer deadline(5000);
        while (fired.find('.') == std::string::npos && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_NE(fired.find('.'), std::string::npos) << "the end mark never arrived";
        return fired.substr(0, fired.find('.'));
    }
};

bool Armed(THotKeyItem& item) { return item.Enabled() && item.Registered(); }

TEST(X11HotKeys, PressesReachTheHandlersWhateverTheLockState)
{
    OtherClient keyboard;
    Component c;
    c.start(20, 101);
    ASSERT_TRUE(Armed(c.hotKeys.Item(0)) && Armed(c.hotKeys.Item(1)));
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock, XK_Print}), "010");

    keyboard.tap(XK_Num_Lock);
    ASSERT_NE(keyboard.modifierState(), 0) << "NumLock did not lock";
    EXPECT_EQ(c.press(keyboard, {XK_Print}), "0");
    keyboard.tap(XK_Caps_Lock);
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "01");
    keyboard.tap(XK_Num_Lock);
    keyboard.tap(XK_Caps_Lock);
    EXPECT_EQ(keyboard.modifierState(), 0);
}

TEST(X11HotKeys, SwappedDefaultsLeaveOnlyTheWindowHotkeyOnPrintScreen)
{
    OtherClient keyboard;
    Component c;
    c.start(101, 20);
    EXPECT_FALSE(c.hotKeys.Item(0).Registered());
    EXPECT_TRUE(Armed(c.hotKeys.Item(1)));
    EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "1");
}

TEST(X11HotKeys, KeyHeldByAnotherClientLeavesTheItemDeadAndHoldsNothing)
{
    OtherClient keyboard, other;
    ASSERT_TRUE(other.grab(XK_Print, 0));  // only the plain variant
    {
        Component c;
        c.start(20, 101);
        EXPECT_TRUE(c.hotKeys.Item(0).Enabled());
        EXPECT_FALSE(c.hotKeys.Item(0).Registered());
        keyboard.tap(XK_Num_Lock);
        EXPECT_EQ(c.press(keyboard, {XK_Print, XK_Scroll_Lock}), "1");
        keyboard.tap(XK_Num_Lock);
        // None of Print's lock variants stayed with us: the other client
        // can now take the key with any modifiers.
        other.ungrab(XK_Print);
        EXPECT_TRUE(other.grab(XK_Print, XCB_MOD_MASK_ANY));
        other.ungrab(XK_Print);
    }
}

TEST(X11HotKeys, RebindingMovesTheGrabAndReleaseFreesEverything)
{
    OtherClient keyboard, other;
    {
        Component c;
        c.start(20, 101);
        RebindHotKey(c.hotKeys, 0, 80);  // F5
        EXPECT_EQ(c.press(keyboard, {XK_Print, XK_F5}), "0");
        EXPECT_TRUE(other.grab(XK_Print, XCB_MOD_MASK_ANY));
        other.ungrab(XK_Print);
        EXPECT_FALSE(other.grab(XK_F5, XCB_MOD_MASK_ANY));

        // Our own second item cannot take F5 while the first holds it.
        RebindHotKey(c.hotKeys, 1, 80);
        EXPECT_FALSE(c.hotKeys.Item(1).Registered());
        EXPECT_EQ(c.press(keyboard, {XK_F5, XK_Scroll_Lock}), "0");
    }
    for (uint32_t k : {XK_F5, XK_Scroll_Lock, XK_F12}) {
        EXPECT_TRUE(other.grab(k, XCB_MOD_MASK_ANY)) << k;
        other.ungrab(k);
    }
}

TEST(X11HotKeys, KeyMissingFromTheKeyboardMapIsDead)
{
    OtherClient keyboard;
    int missing = -1;
    for (int i = 1; i < kVirtKeyCount && missing < 0; ++i)
        if (!keyboard.keycode(VirtKeyKeysym(TVirtKey(i)))) missing = i;
    ASSERT_GE(missing, 0) << "every key has a keycode in this map";
    Component c;
    c.start(missing, 101);
    EXPECT_TRUE(c.hotKeys.Item(0).Enabled());
    EXPECT_FALSE(c.hotKeys.Item(0).Registered()) << VirtKeyName(TVirtKey(missing));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
