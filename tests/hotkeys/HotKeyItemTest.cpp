/*
 * Runs hotkey items against an in-memory backend and checks whether they end up armed, dead or
 * off, what they ask of the backend and which handlers a press runs. FakeBackend keeps the claimed
 * combinations; a press travels from there through pressed(id) to the item's OnHotKey, which
 * appends its digit to Component::fired. Component::start registers first and rebinds second, and
 * that order decides who wins when two items want the same key.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "hotkeys/HotKeySet.h"

namespace {

// Claims combinations the way the operating system does: one holder per
// combination, keys held by "other programs" refused, presses by key.
struct FakeBackend : HotKeyBackend {
    std::map<int, std::pair<ModifierSet, VirtualKey>> held;
    std::set<VirtualKey> otherPrograms;
    bool refuseRelease = false;
    // Refused attempts are logged too, so an empty list proves that nothing was even asked for.
    std::vector<std::string> calls;

    bool grab(int id, ModifierSet m, VirtualKey k) override
    {
        calls.push_back("grab " + std::to_string(id) + " " + virtKeyName(k));
        if (otherPrograms.count(k)) return false;
        // An item's own entry is skipped, so it may claim again what it already holds.
        for (auto& [other, combo] : held)
            if (other != id && combo == std::pair(m, k)) return false;
        held[id] = {m, k};
        return true;
    }
    bool ungrab(int id) override
    {
        calls.push_back("ungrab " + std::to_string(id));
        // With refuseRelease set the erase is not reached, so the combination stays held.
        // Releasing an ID that holds nothing fails as well.
        if (refuseRelease || !held.erase(id)) return false;
        return true;
    }
    void press(VirtualKey k)
    {
        // Loops over a copy, so a handler may rebind or release without invalidating the
        // iteration. Only the key is compared; modifiers play no part in a press.
        for (auto& [id, combo] : std::map(held))
            if (combo.second == k) pressed(id);
    }
};

// Enabled is what is wanted and registered is what the backend granted, so the two can disagree in
// both directions: "dead" is wanted but not held, "off, still registered" is held but not wanted.
std::string state(HotKeyItem& item)
{
    if (!item.enabled()) return item.registered() ? "off, still registered" : "off";
    return item.registered() ? "armed" : "dead";
}

struct Component {
    // Declared before hotKeys, which refers to it and ungrabs on destruction; members are
    // destroyed in reverse order, so the backend is still there for that.
    FakeBackend backend;
    HotKeySet hotKeys{backend};
    std::string fired;  // IDs of the handlers run, in order

    Component()
    {
        hotKeys.item(0).OnHotKey = [this] { fired += "0"; };
        hotKeys.item(1).OnHotKey = [this] { fired += "1"; };
    }
    // Start-up: registration once the components exist, then FormCreate's
    // rebinding of item 0 and item 1 from the loaded list indexes.
    void start(int desktopKey, int windowKey)
    {
        hotKeys.registerAll();
        // Item 1 still holds Scroll Lock from registerAll at this point. With (101, 20) item 0
        // gives up Print Screen and is refused Scroll Lock, then item 1 moves to the freed Print
        // Screen.
        rebindHotKey(hotKeys, 0, desktopKey);
        rebindHotKey(hotKeys, 1, windowKey);
    }
    std::string pressAll(std::initializer_list<VirtualKey> keys)
    {
        fired.clear();
        for (VirtualKey k : keys) backend.press(k);
        return fired;
    }
};

TEST(HotKeyItems, DesignItemsRegisterOnlyOnceTheComponentsExist)
{
    Component c;
    EXPECT_TRUE(c.backend.calls.empty());
    EXPECT_EQ(c.hotKeys.item(0).id(), 0);
    EXPECT_EQ(c.hotKeys.item(1).id(), 1);
    EXPECT_EQ(c.hotKeys.item(0).virtKey(), vkSnapshot);
    EXPECT_EQ(c.hotKeys.item(1).virtKey(), vkScroll);
    EXPECT_EQ(state(c.hotKeys.item(0)), "dead");  // enabled, not registered yet
    c.hotKeys.registerAll();
    EXPECT_EQ(c.backend.calls, (std::vector<std::string>{"grab 0 vkSnapshot", "grab 1 vkScroll"}));
    // F5 is claimed by no item, so it adds nothing to the string.
    EXPECT_EQ(c.pressAll({vkSnapshot, vkScroll, vkF5}), "01");
}

TEST(HotKeyItems, StartUpRebindingFromStoredKeys)
{
    struct Case {
        const char* name;
        int desktopKey, windowKey;
        const char* state0;
        const char* state1;
        std::string firedByPrintThenScrollThenF5;
    };
    // For (80, 80) item 0 takes F5 first and item 1 is refused. For (101, 101) item 0 is refused
    // because item 1 holds Scroll Lock, and item 1 then claims its own key again. Indexes outside
    // 0 to 102 become vkNone, which leaves the item enabled but without a registration.
    const Case cases[] = {
        {"defaults", 20, 101, "armed", "armed", "01"},
        {"defaults swapped: only the window hotkey works, on Print Screen", 101, 20, "dead", "armed", "1"},
        {"both on the same other key: window hotkey dead", 80, 80, "armed", "dead", "0"},
        {"both on Print Screen", 20, 20, "armed", "dead", "0"},
        {"both on Scroll Lock: screen hotkey dead", 101, 101, "dead", "armed", "1"},
        {"stored -1: no key", -1, 101, "dead", "armed", "1"},
        {"stored 103: no key", 103, 20, "dead", "armed", "1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Component c;
        c.start(k.desktopKey, k.windowKey);
        EXPECT_EQ(state(c.hotKeys.item(0)), k.state0);
        EXPECT_EQ(state(c.hotKeys.item(1)), k.state1);
        EXPECT_EQ(c.pressAll({vkSnapshot, vkScroll, vkF5}), k.firedByPrintThenScrollThenF5);
    }
}

TEST(HotKeyItems, DeadItemRevivesOnlyThroughItsOwnRebinding)
{
    Component c;
    c.start(80, 80);                 // window hotkey dead on F5
    rebindHotKey(c.hotKeys, 0, 81);  // the screen hotkey moves to F6, F5 is free now
    // A key becoming free triggers no retry; the item stays dead until it is bound again.
    EXPECT_EQ(state(c.hotKeys.item(1)), "dead");
    EXPECT_EQ(c.pressAll({vkF5, vkF6}), "0");
    rebindHotKey(c.hotKeys, 1, 80);
    EXPECT_EQ(state(c.hotKeys.item(1)), "armed");
    // The digits follow the order of the presses: F5 now belongs to item 1 and F6 to item 0.
    EXPECT_EQ(c.pressAll({vkF5, vkF6}), "10");
}

TEST(HotKeyItems, NoKeyTurnsTheHotkeyOffAndAnotherKeyOnAgain)
{
    Component c;
    c.start(20, 101);
    c.backend.calls.clear();
    rebindHotKey(c.hotKeys, 0, 0);
    EXPECT_EQ(c.backend.calls, (std::vector<std::string>{"ungrab 0"}));  // nothing claimed for vkNone
    // Choosing no key this way leaves the item enabled, hence "dead" and not "off".
    EXPECT_EQ(state(c.hotKeys.item(0)), "dead");
    EXPECT_EQ(c.pressAll({vkSnapshot}), "");
    rebindHotKey(c.hotKeys, 0, 20);
    EXPECT_EQ(state(c.hotKeys.item(0)), "armed");
    EXPECT_EQ(c.pressAll({vkSnapshot}), "0");
}

TEST(HotKeyItems, PropertySetters)
{
    Component c;
    c.start(20, 101);
    HotKeyItem& item = c.hotKeys.item(0);
    c.backend.calls.clear();

    item.setVirtKey(vkF5);  // stored, but the old key stays registered
    item.setEnabled(true);  // unchanged: does nothing
    item.setModifiers(modControl);
    EXPECT_TRUE(c.backend.calls.empty());
    EXPECT_EQ(item.modifiers(), unsigned(modControl));
    EXPECT_EQ(c.pressAll({vkSnapshot, vkF5}), "0");

    // Disabling releases the old registration and enabling claims with whatever is stored by then,
    // so this pair is what applies the setters above.
    item.setEnabled(false);
    item.setEnabled(true);  // now the new key and modifiers count
    EXPECT_EQ(c.backend.held.at(0), std::pair(ModifierSet(modControl), vkF5));

    item.setVirtKey(vkNone);  // also disables, which releases
    EXPECT_EQ(state(item), "off");
    EXPECT_EQ(c.backend.calls.back(), "ungrab 0");
    item.setModifiers(modShift);  // no key: not stored
    EXPECT_EQ(item.modifiers(), unsigned(modControl));
    item.setEnabled(true);
    EXPECT_EQ(state(item), "dead");
}

TEST(HotKeyItems, RefusalsAreSilentStates)
{
    Component c;
    c.backend.otherPrograms = {vkSnapshot};
    c.start(20, 101);
    EXPECT_EQ(state(c.hotKeys.item(0)), "dead");
    EXPECT_EQ(state(c.hotKeys.item(1)), "armed");

    // When the backend refuses the release, the item is disabled all the same but goes on
    // reporting the registration it could not give up.
    c.backend.refuseRelease = true;
    c.hotKeys.item(1).setEnabled(false);
    EXPECT_EQ(state(c.hotKeys.item(1)), "off, still registered");
}

TEST(HotKeyItems, DispatchAndRelease)
{
    Component c;
    c.start(20, 101);
    // 0x10001 is reduced to 1 and runs item 1; 7 matches no item and is ignored.
    c.hotKeys.dispatch(0x10001);  // only the low 16 bits name the item
    c.hotKeys.dispatch(7);
    EXPECT_EQ(c.fired, "1");
    // An item without a handler must be passed over quietly, since calling an empty function would
    // throw.
    c.hotKeys.item(0).OnHotKey = nullptr;
    c.hotKeys.dispatch(0);

    // A further item (an ID of its own) that is dead is not released.
    HotKeyItem& extra = c.hotKeys.add(true, vkF5);
    EXPECT_EQ(extra.id(), 2);
    // Index 81 is F6, which is refused, so item 2 ends up holding nothing and the release below
    // has no ungrab to make for it.
    c.backend.otherPrograms = {vkF6};
    rebindHotKey(c.hotKeys, 2, 81);
    c.backend.calls.clear();
    c.hotKeys.release();
    EXPECT_EQ(c.backend.calls, (std::vector<std::string>{"ungrab 0", "ungrab 1"}));
    EXPECT_TRUE(c.backend.held.empty());
    // Releasing also disables the items, which is why this is "off" and not "dead".
    EXPECT_EQ(state(c.hotKeys.item(0)), "off");
}

TEST(HotKeyItems, DestructionReleasesTheRegistrations)
{
    FakeBackend backend;
    {
        // The inner scope ends the set while the backend lives on, so what is left held can be
        // checked afterwards.
        HotKeySet hotKeys(backend);
        hotKeys.registerAll();
        EXPECT_EQ(backend.held.size(), 2u);
    }
    EXPECT_TRUE(backend.held.empty());
}

}  // namespace
