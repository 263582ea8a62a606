/*
 * Turns hotkeys into key grabs on the root window and maps key presses back to their IDs. grab()
 * resolves the key to keycodes, asks the server for each one with each lock variant, and records
 * the result only if all were granted. handleEvent() strips the lock bits that lockVariants() last
 * found and looks up the rest. Three maps must stay in step: one finds the ID for a press, the
 * other two tell ungrab() what to release.
 */
#include "platform/x11/X11HotKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Alt is taken as Mod1 and Win as Mod4. Control with Alt gives 4 | 8 = 12.
uint16_t xModifiers(ModifierSet m)
{
    return uint16_t((m & modShift ? XCB_MOD_MASK_SHIFT : 0) | (m & modControl ? XCB_MOD_MASK_CONTROL : 0) |
                    (m & modAlt ? XCB_MOD_MASK_1 : 0) | (m & modWin ? XCB_MOD_MASK_4 : 0));
}

xcb_window_t rootOfScreen(xcb_connection_t* c, int screen)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screen; ++i) xcb_screen_next(&it);
    return it.rem ? it.data->root : XCB_NONE;
}

}  // namespace

X11HotKeys::X11HotKeys()
{
    // The interface is null when Qt does not run on X11. The connection then stays null and every
    // grab is refused as unsupported.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        connection_ = x11->connection();
        char* host = nullptr;
        int display = 0, screen = 0;
        // Returns nonzero on success, and only then is there a host string to free. Otherwise the
        // first screen is used.
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        else
            screen = 0;
        root_ = rootOfScreen(connection_, screen);
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::X11HotKeys(xcb_connection_t* connection, uint32_t root) : connection_(connection), root_(root)
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    // The filter goes first, so no event reaches an object being taken apart. Each ungrab()
    // removes its entry from the map, which ends the loop.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    while (!grabs_.empty()) ungrab(grabs_.begin()->first);
}

// One keysym can sit on several keys, and all of them are returned. Duplicates are dropped so that
// no key is grabbed twice.
std::vector<X11HotKeys::Keycode> X11HotKeys::keycodesOf(uint32_t keysym)
{
    std::vector<xcb_keycode_t> out;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(connection_);
    if (!syms) return out;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym)) {
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            if (std::find(out.begin(), out.end(), *k) == out.end()) out.push_back(*k);
        std::free(codes);
    }
    xcb_key_symbols_free(syms);
    return out;
}

std::vector<uint16_t> X11HotKeys::lockVariants()
{
    // NumLock has no fixed modifier bit: find the one it is mapped to now.
    uint16_t numLock = 0;
    std::vector<xcb_keycode_t> numCodes = keycodesOf(XK_Num_Lock);
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (map) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        int perModifier = map->keycodes_per_modifier;
        // The map holds eight rows, one for each modifier bit. With four keycodes in a row, index
        // 17 lies in row 4, which gives 1 << 4 = 16, or Mod2.
        for (int i = 0; i < 8 * perModifier; ++i)
            if (codes[i] != 0 && std::find(numCodes.begin(), numCodes.end(), codes[i]) != numCodes.end())
                numLock = uint16_t(1u << (i / perModifier));
        std::free(map);
    }
    // A NumLock on the CapsLock bit would only repeat variants already in the list.
    if (numLock == XCB_MOD_MASK_LOCK) numLock = 0;
    lockBits_ = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock) {
        variants.push_back(numLock);
        variants.push_back(uint16_t(numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

bool X11HotKeys::grab(int id, ModifierSet modifiers, VirtualKey key)
{
    // The reason is set before each stage, so that an early return leaves the right one behind.
    refusal_ = GrabRefusal::Unsupported;
    if (!connection_ || xcb_connection_has_error(connection_)) return false;
    uint32_t keysym = virtKeyKeysym(key);
    if (!keysym) return false;
    refusal_ = GrabRefusal::NoSuchKey;
    std::vector<xcb_keycode_t> keycodes = keycodesOf(keysym);
    if (keycodes.empty()) return false;  // not on this keyboard: dead

    refusal_ = GrabRefusal::HeldByOwnHotKey;
    const uint16_t base = xModifiers(modifiers);
    for (xcb_keycode_t k : keycodes) {
        // Checked before anything is sent, so a refusal here has nothing to undo. The same ID may
        // ask again for its own combination.
        auto owner = owners_.find({k, base});
        if (owner != owners_.end() && owner->second != id) return false;
    }

    struct Request {
        xcb_void_cookie_t cookie;
        xcb_keycode_t keycode;
        uint16_t mask;
    };
    std::vector<Request> requests;
    const std::vector<uint16_t> variants = lockVariants();
    // All requests go out before the first answer is awaited, which saves a round trip for each.
    // One keycode with NumLock mapped makes four requests.
    for (xcb_keycode_t k : keycodes)
        for (uint16_t lock : variants) {
            uint16_t mask = uint16_t(base | lock);
            // owner_events off: the press always comes to the root window,
            // also while one of our own windows has the focus.
            requests.push_back(
                {xcb_grab_key_checked(connection_, 0, root_, mask, k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), k,
                 mask});
        }
    bool refused = false;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> got;
    for (const Request& r : requests) {
        if (xcb_generic_error_t* e = xcb_request_check(connection_, r.cookie)) {
            refused = true;  // BadAccess: another client holds this variant
            std::free(e);
        } else {
            got.emplace_back(r.keycode, r.mask);
        }
    }
    if (refused) {
        // Releases just the variants that were granted, so that a refused hotkey does not work in
        // some lock states only.
        for (auto [k, mask] : got) xcb_ungrab_key(connection_, k, root_, mask);
        xcb_flush(connection_);
        refusal_ = GrabRefusal::HeldElsewhere;
        return false;
    }
    refusal_ = GrabRefusal::None;
    for (xcb_keycode_t k : keycodes) {
        owners_[{k, base}] = id;
        held_[id].push_back({k, base});
    }
    auto& mine = grabs_[id];
    // Appended, not replaced: a second grab under the same ID adds to the first, and ungrab()
    // releases both.
    mine.insert(mine.end(), got.begin(), got.end());
    return true;
}

bool X11HotKeys::ungrab(int id)
{
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return false;
    bool ok = true;
    std::vector<xcb_void_cookie_t> cookies;
    for (auto [k, mask] : it->second) cookies.push_back(xcb_ungrab_key_checked(connection_, k, root_, mask));
    for (auto cookie : cookies)
        if (xcb_generic_error_t* e = xcb_request_check(connection_, cookie)) {
            ok = false;
            std::free(e);
        }
    // The records go even when the server reported an error; the return value alone tells of it.
    for (const Combination& c : held_[id]) owners_.erase(c);
    held_.erase(id);
    grabs_.erase(it);
    return ok;
}

bool X11HotKeys::handleEvent(const void* xcbEvent)
{
    auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if (!event || (event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (press->event != root_) return false;
    // Every auto-repeated press counts, as a repeated hotkey message would.
    uint16_t mask = uint16_t(press->state & 0xFF & ~lockBits_);
    auto owner = owners_.find({press->detail, mask});
    if (owner == owners_.end()) return false;
    pressed(owner->second);
    return true;
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Qt passes XCB events under this name; a message of another type must not be read as one.
    // Returning true keeps Qt from handling the press further.
    if (eventType != "xcb_generic_event_t") return false;
    return handleEvent(message);
}
