// What the user is told about hotkeys that hold no key, and how often.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hotkeys/HotKeyNotices.h"

namespace {

// Claims keys like a display server and says why it refused one.
struct ReasonBackend : HotKeyBackend {
    // Keyed by item ID with the key alone; modifiers are ignored, so two items clash whenever
    // their keys match.
    std::map<int, VirtualKey> held;
    std::set<VirtualKey> otherPrograms, missing;
    bool noHotKeys = false;
    GrabRefusal why = GrabRefusal::None;

    bool grab(int id, ModifierSet, VirtualKey k) override
    {
        // The first reason that applies wins: no hotkey support, then a missing key, then another
        // program. Each attempt sets the reason anew, so a successful grab leaves None behind.
        why = noHotKeys                ? GrabRefusal::Unsupported
              : missing.count(k)       ? GrabRefusal::NoSuchKey
              : otherPrograms.count(k) ? GrabRefusal::HeldElsewhere
                                       : GrabRefusal::None;
        // A clash with one of our own items is reported only when no outside reason was found. The
        // asking item's own entry does not count as a clash.
        for (auto& [other, key] : held)
            if (other != id && key == k && why == GrabRefusal::None) why = GrabRefusal::HeldByOwnHotKey;
        if (why != GrabRefusal::None) return false;
        held[id] = k;
        return true;
    }
    bool ungrab(int id) override { return held.erase(id) > 0; }
    // Describes the latest grab only, so it has to be read before another item tries its key.
    GrabRefusal lastRefusal() const override { return why; }
};

// The notices object remembers what it has told from one update to the next, so steps run on the
// same Tray build on each other, while a new Tray starts with nothing told.
struct Tray {
    ReasonBackend backend;
    HotKeySet hotKeys{backend};
    HotKeyNotices notices;

    void start(int desktopKey, int windowKey)
    {
        hotKeys.registerAll();
        rebindHotKey(hotKeys, 0, desktopKey);
        rebindHotKey(hotKeys, 1, windowKey);
    }
    // Not a plain query: each call counts as telling the user, so a second call with nothing
    // changed returns an empty string.
    std::string told() { return join(notices.update(hotKeys)); }
    static std::string join(const std::vector<std::string>& texts)
    {
        std::string all;
        for (const std::string& t : texts) all += (all.empty() ? "" : " | ") + t;
        return all;
    }
};

// The steps share one Tray and depend on their order. A failure is silent while it stays the same,
// but a success in between or a different key makes the next failure news again.
TEST(HotKeyNotices, EachFailureIsToldOnceWithTheKeyAndWhatToDo)
{
    struct Step {
        const char* what;
        std::function<void(Tray&)> act;
        // Otherwise each part has to occur somewhere in the joined texts; the full wording is not
        // compared.
        std::vector<std::string> toldParts;  // empty: nothing is told
    };
    const std::vector<Step> steps = {
        {"start-up with Print Screen held elsewhere",
         [](Tray& t) {
             t.backend.otherPrograms = {vkSnapshot};
             // Print Screen is refused twice in here, once by registerAll and once by the
             // rebinding, before the notices are first asked.
             t.start(20, 101);
         },
         {"Print Screen does not work as the screen hotkey: another program holds that key.",
          "\"Screen HKey:\" in Settings", "shortcut for Print Screen run \"tarnwick capture screen\""}},
        {"asked again, nothing changed", [](Tray&) {}, {}},
        {"the same entry picked again, still held", [](Tray& t) { rebindHotKey(t.hotKeys, 0, 20); }, {}},
        {"freed and tried again: works",
         [](Tray& t) {
             t.backend.otherPrograms.clear();
             // Tries the dead item again without a rebinding; the grab now succeeds.
             t.hotKeys.registerAll();
         },
         {}},
        {"taken again: told afresh",
         [](Tray& t) {
             t.backend.otherPrograms = {vkSnapshot};
             // Item 0 holds Print Screen when this starts. Rebinding gives the key up before
             // claiming it again, so the new claim is refused and the item goes dead.
             rebindHotKey(t.hotKeys, 0, 20);
         },
         {"Print Screen does not work as the screen hotkey"}},
        {"moved to another held key: told for that key",
         [](Tray& t) {
             t.backend.otherPrograms = {vkSnapshot, vkF5};
             // Index 80 is F5. Print Screen stays taken as well, but the notice has to name the
             // key now chosen.
             rebindHotKey(t.hotKeys, 0, 80);
         },
         {"F5 does not work as the screen hotkey"}},
        {"no key chosen on purpose", [](Tray& t) { rebindHotKey(t.hotKeys, 0, 0); }, {}},
        {"window hotkey on a key the keyboard lacks",
         [](Tray& t) {
             // Item 0 has no key since the step before and stays silent, so what is told here
             // comes from item 1. Index 95 is F20.
             t.backend.missing = {vkF20};
             rebindHotKey(t.hotKeys, 1, 95);
         },
         {"F20 does not work as the window hotkey: this keyboard has no such key.", "\"Window HKey:\"",
          "\"tarnwick capture window\""}},
    };
    Tray t;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(t);
        const std::string told = t.told();
        if (s.toldParts.empty()) {
            EXPECT_EQ(told, "");
        }
        for (const std::string& part : s.toldParts) EXPECT_NE(told.find(part), std::string::npos) << told;
    }
}

TEST(HotKeyNotices, ClashesBetweenTheTwoHotkeysSayWhichHolds)
{
    struct Case {
        const char* name;
        int desktopKey, windowKey;
        std::string told;
    };
    const Case cases[] = {
        {"both on F5: the window hotkey is the dead one", 80, 80,
         "F5 does not work as the window hotkey: it is already the screen hotkey. Choose another key for one of "
         "them in Settings."},
        // Bound first, the screen hotkey met Scroll Lock still held; the
        // window hotkey has moved to Print Screen since.
        {"defaults swapped", 101, 20,
         "Scroll Lock does not work as the screen hotkey: the window hotkey still held it when it was bound. Pick "
         "it again at \"Screen HKey:\" in Settings."},
        {"defaults", 20, 101, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tray t;
        t.start(c.desktopKey, c.windowKey);
        // Compared in full, because the two kinds of clash need different advice: in the first the
        // other hotkey still holds the key, in the second it has since moved away and picking the
        // key again is enough.
        EXPECT_EQ(t.told(), c.told);
    }
}

TEST(HotKeyNotices, BothFailingAreToldTogetherAndNothingWithoutGlobalHotkeys)
{
    Tray t;
    t.backend.otherPrograms = {vkSnapshot, vkScroll};
    t.start(20, 101);
    // Asks for the list itself and not the joined text, to see that each hotkey gets a notice of
    // its own, screen before window.
    const std::vector<std::string> both = t.notices.update(t.hotKeys);
    ASSERT_EQ(both.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(both[0].rfind("Print Screen does not work as the screen hotkey", 0), 0u) << both[0];
    EXPECT_EQ(both[1].rfind("Scroll Lock does not work as the window hotkey", 0), 0u) << both[1];

    Tray wayland;
    // Both items are dead here too, but with Unsupported as the reason no choice of key would
    // help, and nothing is told.
    wayland.backend.noHotKeys = true;
    wayland.start(20, 101);
    EXPECT_EQ(wayland.told(), "");
}

}  // namespace
