#pragma once
// Hotkeys as X11 passive key grabs on the root window. Each combination is
// grabbed also with the NumLock/CapsLock variants, so a hotkey fires
// whatever the lock state; presses are picked out of the application's X
// event stream by a native event filter.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "hotkeys/HotKeyBackend.h"

struct xcb_connection_t;

class X11HotKeys : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    // On the running Qt application's X connection and its screen's root.
    X11HotKeys();
    // On a given connection and root window (the filter is still installed
    // when a Qt application exists).
    X11HotKeys(xcb_connection_t* connection, uint32_t root);
    ~X11HotKeys() override;  // releases every grab

    // Fails when the key has no keycode in the current keyboard map, when
    // another ID of ours holds one of its combinations (X11 would let our
    // own connection grab it twice), or when the X server refuses any
    // variant because another client holds it; then nothing stays grabbed.
    bool grab(int id, ModifierSet modifiers, VirtualKey key) override;
    bool ungrab(int id) override;
    GrabRefusal lastRefusal() const override { return refusal_; }

    // An XCB event: a key press on the root window that one of our grabs
    // caught is announced by ID; returns whether the event was ours.
    bool handleEvent(const void* xcbEvent);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    using Keycode = uint8_t;
    struct Combination {
        Keycode keycode;
        uint16_t mask;  // modifiers without the lock bits
        bool operator<(const Combination& o) const { return std::pair(keycode, mask) < std::pair(o.keycode, o.mask); }
    };
    std::vector<uint16_t> lockVariants();
    std::vector<Keycode> keycodesOf(uint32_t keysym);

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    GrabRefusal refusal_ = GrabRefusal::None;
    uint16_t lockBits_ = 2;                                           // the CapsLock bit until the keyboard map is read
    std::map<Combination, int> owners_;                               // combination -> ID
    std::map<int, std::vector<Combination>> held_;                    // ID -> its combinations
    std::map<int, std::vector<std::pair<Keycode, uint16_t>>> grabs_;  // ID -> X grabs
};
