// What every host does alike with the ways of holding the game other than the keyboard: a
// gamepad's state becomes the PC keys the program already knows, and the keys that several
// sources hold (the keyboard, a pad, the page's touch buttons) are merged, so that a key is
// held while any source holds it. Pure functions over small values: the hosts feed them
// their events and hand the changes to the keyboard. Included by the hosts only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// ---- A pad's state ----
// The buttons by their place on the pad, numbered as the page's "standard" gamepad mapping
// numbers them: bit i is button i. A, B, X and Y are the south, east, west and north
// buttons, whatever the pad prints on them.
enum PadButton : uint32_t {
    kPadA = 1u << 0,
    kPadB = 1u << 1,
    kPadX = 1u << 2,
    kPadY = 1u << 3,
    kPadLeftShoulder = 1u << 4,
    kPadRightShoulder = 1u << 5,
    kPadLeftTrigger = 1u << 6,
    kPadRightTrigger = 1u << 7,
    kPadBack = 1u << 8,  // Back, Select, View, Share: the left one of the middle pair
    kPadStart = 1u << 9,
    kPadLeftStick = 1u << 10,
    kPadRightStick = 1u << 11,
    kPadUp = 1u << 12,
    kPadDown = 1u << 13,
    kPadLeft = 1u << 14,
    kPadRight = 1u << 15,
    kPadGuide = 1u << 16,
};
struct PadState {
    uint32_t buttons = 0;  // PadButton bits held
    // The left stick: -32768 (full left, full up) to 32767 (full right, full down).
    int16_t stickX = 0, stickY = 0;
};
// The stick counts as pushed beyond a third of its way from the centre.
constexpr int kPadDeadZone = 32767 / 3;

// ---- The pad's keys ----
// What a pad holds: at most this many PC keys (set-1 make codes, 0xE0xx for the extended
// keys, as the hosts' key table gives them), and whether it asks for the host's pause.
constexpr int kPadKeysMax = 8;
struct PadKeys {
    uint16_t keys[kPadKeysMax] = {};
    int count = 0;
    bool pause = false;  // Start: the host's pause, never a key the program hears
};
// The keys a pad in this state holds. The d-pad and the stick are the arrows: Left and
// Right walk, up (or A) is Up, the jump. While the Scroll Lock light is on (the keyboard
// mouse) they move the pointer, Down among them, and A and B are Space and Alt, the left and
// right buttons. Y is Scroll Lock, Back held is Esc held.
PadKeys padKeys(const PadState& pad, bool scrollLockOn);
std::span<const uint16_t> heldKeys(const PadKeys& k);

// ---- One key held by several sources ----
enum class KeySource : uint8_t { Keyboard, Pad, Touch };
struct KeyChange {
    uint16_t key;
    bool down;
    bool operator==(const KeyChange&) const = default;
};
// Which sources hold which keys. The keyboard hears a key's press when the first source
// takes it and its release when the last one lets go.
struct HeldBySources {
    struct Entry {
        uint16_t key;
        uint8_t sources;  // bit per KeySource
    };
    std::vector<Entry> held;  // the keys some source holds, each once
};
// One source presses or lets go of one key; the keyboard's changes, if any.
std::vector<KeyChange> holdKey(HeldBySources& h, KeySource source, uint16_t key, bool down);
// A source holds exactly these keys now (a pad's whole state); the keyboard's changes.
std::vector<KeyChange> holdOnly(HeldBySources& h, KeySource source, std::span<const uint16_t> keys);
// A source lets go of all it held (the focus lost, a pad unplugged); the keyboard's changes.
std::vector<KeyChange> releaseSource(HeldBySources& h, KeySource source);
// Whether any source, or this one, holds the key.
bool keyHeld(const HeldBySources& h, uint16_t key);
bool sourceHolds(const HeldBySources& h, KeySource source, uint16_t key);

// ---- The pad that drives the game ----
// What a host keeps of the one pad that drives (the first one plugged in).
struct DrivingPad {
    PadState state;
    bool pauseHeld = false;  // Start was held at the last state
};
struct PadUpdate {
    std::vector<KeyChange> changes;  // for the keyboard
    bool pausePressed = false;       // Start went down: the host's pause starts or ends
};
// The pad reads this state now, or the Scroll Lock light changed (the same state again):
// its keys are held in the merge, and Start going down asks for the pause.
PadUpdate padMoved(HeldBySources& h, DrivingPad& pad, const PadState& now, bool scrollLockOn);
// The pad is unplugged (or its state is no longer heard): what it held is let go.
std::vector<KeyChange> padGone(HeldBySources& h, DrivingPad& pad);
