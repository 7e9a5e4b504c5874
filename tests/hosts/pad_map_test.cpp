// The pad's keys (the d-pad, the stick with its dead zone, the buttons with the keyboard
// mouse's light off and on) and the merge of the sources that hold keys.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "hosts/common/pad_map.h"

namespace {

constexpr uint16_t kEsc = 0x01, kAlt = 0x38, kSpace = 0x39, kScrollLock = 0x46;
constexpr uint16_t kUp = 0xE048, kLeft = 0xE04B, kRight = 0xE04D, kDown = 0xE050;

std::set<uint16_t> keysOf(const PadState& pad, bool scrollLock) {
    const PadKeys k = padKeys(pad, scrollLock);
    const auto held = heldKeys(k);
    return std::set<uint16_t>(held.begin(), held.end());
}

PadState buttons(uint32_t b) { return PadState{b, 0, 0}; }
PadState stick(int x, int y) { return PadState{0, int16_t(x), int16_t(y)}; }

struct Case {
    const char* what;
    PadState pad;
    bool scrollLock;
    std::set<uint16_t> keys;
};

TEST(PadKeys, EachWayOfHoldingThePadGivesItsKeys) {
    const Case cases[] = {
        {"nothing", PadState{}, false, {}},
        {"d-pad left", buttons(kPadLeft), false, {kLeft}},
        {"d-pad right", buttons(kPadRight), false, {kRight}},
        {"d-pad up jumps", buttons(kPadUp), false, {kUp}},
        {"A jumps", buttons(kPadA), false, {kUp}},
        {"A and d-pad up are one Up", buttons(kPadA | kPadUp), false, {kUp}},
        {"walk and jump", buttons(kPadRight | kPadA), false, {kRight, kUp}},
        {"d-pad down is nothing in play", buttons(kPadDown), false, {}},
        {"B is nothing in play", buttons(kPadB), false, {}},
        {"X, shoulders and triggers are nothing",
         buttons(kPadX | kPadLeftShoulder | kPadRightShoulder | kPadLeftTrigger | kPadRightTrigger),
         false,
         {}},
        {"Y is Scroll Lock", buttons(kPadY), false, {kScrollLock}},
        {"Back is Esc", buttons(kPadBack), false, {kEsc}},
        {"Start is no key", buttons(kPadStart), false, {}},
        {"stick at the dead zone's edge", stick(kPadDeadZone, -kPadDeadZone), false, {}},
        {"stick just past it", stick(kPadDeadZone + 1, -kPadDeadZone - 1), false, {kRight, kUp}},
        {"stick full left and down", stick(-32768, 32767), false, {kLeft}},
        {"stick and d-pad the same way", PadState{kPadLeft, -32768, 0}, false, {kLeft}},
        // The keyboard mouse: the arrows move the pointer, A and B are its buttons.
        {"light on: A is Space", buttons(kPadA), true, {kSpace}},
        {"light on: B is Alt", buttons(kPadB), true, {kAlt}},
        {"light on: d-pad down", buttons(kPadDown), true, {kDown}},
        {"light on: d-pad up", buttons(kPadUp), true, {kUp}},
        {"light on: stick down right", stick(20000, 20000), true, {kRight, kDown}},
        {"light on: stick up left", stick(-20000, -20000), true, {kLeft, kUp}},
        {"light on: Y still Scroll Lock, Back still Esc",
         buttons(kPadY | kPadBack),
         true,
         {kScrollLock, kEsc}},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.pad, c.scrollLock), c.keys) << c.what;
}

TEST(PadKeys, StartAsksForThePauseAndNothingElseDoes) {
    EXPECT_TRUE(padKeys(buttons(kPadStart), false).pause);
    EXPECT_TRUE(padKeys(buttons(kPadStart | kPadA), true).pause);
    EXPECT_FALSE(padKeys(buttons(0x1FFFFu & ~uint32_t(kPadStart)), false).pause);
}

TEST(PadKeys, EveryButtonAtOnceStaysWithinTheKeys) {
    for (bool light : {false, true}) {
        const PadKeys k = padKeys(PadState{0xFFFFFFFFu, -32768, 32767}, light);
        EXPECT_LE(k.count, kPadKeysMax);
        const std::set<uint16_t> once(k.keys, k.keys + k.count);
        EXPECT_EQ(once.size(), size_t(k.count)) << "a key is held once";
    }
}

// ---- The merge ----

std::vector<KeyChange> downs(std::initializer_list<uint16_t> keys) {
    std::vector<KeyChange> v;
    for (uint16_t k : keys) v.push_back({k, true});
    return v;
}
std::vector<KeyChange> ups(std::initializer_list<uint16_t> keys) {
    std::vector<KeyChange> v;
    for (uint16_t k : keys) v.push_back({k, false});
    return v;
}

TEST(HeldBySources, AKeyIsHeldWhileAnySourceHoldsIt) {
    HeldBySources h;
    // The keyboard's Left, then the pad's: the second press changes nothing.
    EXPECT_EQ(holdKey(h, KeySource::Keyboard, kLeft, true), downs({kLeft}));
    EXPECT_EQ(holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kLeft}), downs({}));
    // The pad lets go: the keyboard still holds Left.
    EXPECT_EQ(holdOnly(h, KeySource::Pad, {}), ups({}));
    EXPECT_TRUE(keyHeld(h, kLeft));
    // The other way round: the pad takes it again, the keyboard lets go, the pad holds on.
    EXPECT_EQ(holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kLeft}), downs({}));
    EXPECT_EQ(holdKey(h, KeySource::Keyboard, kLeft, false), ups({}));
    EXPECT_TRUE(sourceHolds(h, KeySource::Pad, kLeft));
    EXPECT_FALSE(sourceHolds(h, KeySource::Keyboard, kLeft));
    // The last holder lets go: the keyboard hears the release once.
    EXPECT_EQ(holdOnly(h, KeySource::Pad, {}), ups({kLeft}));
    EXPECT_FALSE(keyHeld(h, kLeft));
    EXPECT_TRUE(h.held.empty());
}

TEST(HeldBySources, ASourceLettingGoOfAKeyItNeverHeldChangesNothing) {
    HeldBySources h;
    holdKey(h, KeySource::Touch, kRight, true);
    EXPECT_EQ(holdKey(h, KeySource::Keyboard, kRight, false), ups({}));
    EXPECT_EQ(holdKey(h, KeySource::Keyboard, kUp, false), ups({}));
    EXPECT_TRUE(keyHeld(h, kRight));
    // A repeated press of a source is one press.
    EXPECT_EQ(holdKey(h, KeySource::Touch, kRight, true), downs({}));
    EXPECT_EQ(holdKey(h, KeySource::Touch, kRight, false), ups({kRight}));
}

TEST(HeldBySources, APadStateLetsGoFirstThenPresses) {
    HeldBySources h;
    holdKey(h, KeySource::Keyboard, kUp, true);
    EXPECT_EQ(holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kLeft, kUp}), downs({kLeft}));
    // Left to Right with Up held on: Left goes, then Right comes (the last pressed repeats).
    const std::vector<KeyChange> swap =
        holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kRight, kUp});
    EXPECT_EQ(swap, (std::vector<KeyChange>{{kLeft, false}, {kRight, true}}));
    // The keyboard mouse's light comes on with A held: Up becomes Space.
    EXPECT_EQ(holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kRight, kSpace}), downs({kSpace}))
        << "the keyboard still holds Up";
    EXPECT_TRUE(keyHeld(h, kUp));
}

TEST(HeldBySources, AnUnpluggedPadReleasesOnlyWhatItAloneHeld) {
    HeldBySources h;
    holdKey(h, KeySource::Keyboard, kUp, true);
    holdKey(h, KeySource::Touch, kEsc, true);
    holdOnly(h, KeySource::Pad, std::vector<uint16_t>{kRight, kUp, kEsc, kScrollLock});
    const std::vector<KeyChange> gone = releaseSource(h, KeySource::Pad);
    EXPECT_EQ(std::set<uint16_t>({gone[0].key, gone[1].key}),
              std::set<uint16_t>({kRight, kScrollLock}));
    EXPECT_EQ(gone.size(), 2u);
    for (const KeyChange& c : gone) EXPECT_FALSE(c.down);
    EXPECT_TRUE(keyHeld(h, kUp));
    EXPECT_TRUE(keyHeld(h, kEsc));
    EXPECT_EQ(releaseSource(h, KeySource::Pad), ups({})) << "released once";
}

TEST(DrivingPad, StartPausesOnItsPressAndTheLightChangesWhatAIs) {
    HeldBySources h;
    DrivingPad pad;
    PadUpdate u = padMoved(h, pad, buttons(kPadStart | kPadRight), false);
    EXPECT_TRUE(u.pausePressed);
    EXPECT_EQ(u.changes, downs({kRight}));
    EXPECT_FALSE(padMoved(h, pad, buttons(kPadStart | kPadRight), false).pausePressed)
        << "held Start is one press";
    EXPECT_FALSE(padMoved(h, pad, buttons(kPadA), false).pausePressed);
    EXPECT_TRUE(padMoved(h, pad, buttons(kPadStart | kPadA), false).pausePressed);
    // The light comes on with A held: the same state now holds Space instead of Up.
    u = padMoved(h, pad, pad.state, true);
    EXPECT_EQ(u.changes, (std::vector<KeyChange>{{kUp, false}, {kSpace, true}}));
    EXPECT_FALSE(u.pausePressed);
    EXPECT_EQ(padGone(h, pad), ups({kSpace}));
    EXPECT_FALSE(pad.pauseHeld);
    EXPECT_TRUE(padMoved(h, pad, buttons(kPadStart), false).pausePressed)
        << "a pad plugged in with Start held";
}

}  // namespace
