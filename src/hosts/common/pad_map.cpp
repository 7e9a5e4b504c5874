// The pad's keys and the merge of the sources that hold keys.
#include "hosts/common/pad_map.h"

#include <algorithm>

namespace {

// The PC keys the pad presses, as the keyboard's own keys send them: the grey arrows.
constexpr uint16_t kEsc = 0x01, kAlt = 0x38, kSpace = 0x39, kScrollLock = 0x46;
constexpr uint16_t kUp = 0xE048, kLeft = 0xE04B, kRight = 0xE04D, kDown = 0xE050;

// A key past the array's end is dropped silently. padKeys can add at most eight (four arrows,
// Space, Alt, Scroll Lock, Esc), which just fills kPadKeysMax, so another mapped key needs a
// larger limit.
void add(PadKeys& k, uint16_t key) {
    if (k.count < kPadKeysMax) k.keys[k.count++] = key;
}

uint8_t bit(KeySource s) { return uint8_t(1u << unsigned(s)); }

// The iterator lasts only until the next push_back or erase on h.held.
std::vector<HeldBySources::Entry>::iterator find(HeldBySources& h, uint16_t key) {
    return std::find_if(h.held.begin(), h.held.end(),
                        [key](const HeldBySources::Entry& e) { return e.key == key; });
}

}  // namespace

PadKeys padKeys(const PadState& pad, bool scrollLockOn) {
    const uint32_t b = pad.buttons;
    // The comparison is strict: with a dead zone of 10922, -10922 is still centred and -10923
    // counts as left.
    const bool left = (b & kPadLeft) != 0 || pad.stickX < -kPadDeadZone;
    const bool right = (b & kPadRight) != 0 || pad.stickX > kPadDeadZone;
    const bool up = (b & kPadUp) != 0 || pad.stickY < -kPadDeadZone;
    const bool down = (b & kPadDown) != 0 || pad.stickY > kPadDeadZone;
    PadKeys k;
    // Both ways at once (a worn d-pad, a rocked stick) hold both, as two keys would.
    if (left) add(k, kLeft);
    if (right) add(k, kRight);
    if (scrollLockOn) {
        if (up) add(k, kUp);
        if (down) add(k, kDown);
        if (b & kPadA) add(k, kSpace);
        if (b & kPadB) add(k, kAlt);
    } else if (up || (b & kPadA) != 0) {
        // Up and A together still add one Up; Down adds nothing while the light is off.
        add(k, kUp);
    }
    if (b & kPadY) add(k, kScrollLock);
    if (b & kPadBack) add(k, kEsc);
    k.pause = (b & kPadStart) != 0;
    return k;
}

std::span<const uint16_t> heldKeys(const PadKeys& k) {
    // The span points into k, so k must outlive it.
    return std::span<const uint16_t>(k.keys, size_t(k.count));
}

std::vector<KeyChange> holdKey(HeldBySources& h, KeySource source, uint16_t key, bool down) {
    std::vector<KeyChange> changes;
    auto e = find(h, key);
    if (down) {
        if (e == h.held.end()) {
            h.held.push_back({key, bit(source)});
            changes.push_back({key, true});
        } else {
            // A further source joins without a change being reported. With Keyboard (bit 1) and
            // Pad (bit 2) the mask is 3; the pad letting go leaves 1 and reports nothing, and the
            // keyboard letting go leaves 0, which removes the entry and reports the release.
            e->sources |= bit(source);
        }
    } else if (e != h.held.end() && (e->sources & bit(source)) != 0) {
        e->sources &= uint8_t(~bit(source));
        if (e->sources == 0) {
            h.held.erase(e);
            changes.push_back({key, false});
        }
    }
    return changes;
}

std::vector<KeyChange> holdOnly(HeldBySources& h, KeySource source,
                                std::span<const uint16_t> keys) {
    std::vector<KeyChange> changes;
    // Let go first, then press: the keyboard repeats the key pressed last.
    std::vector<uint16_t> letGo;
    // The keys are collected first because holdKey may erase from h.held, which would break this
    // loop's iteration.
    for (const HeldBySources::Entry& e : h.held)
        if ((e.sources & bit(source)) != 0 &&
            std::find(keys.begin(), keys.end(), e.key) == keys.end())
            letGo.push_back(e.key);
    for (uint16_t key : letGo)
        for (const KeyChange& c : holdKey(h, source, key, false)) changes.push_back(c);
    // Keys this source already holds pass through holdKey without a change, so handing in the same
    // state again yields nothing.
    for (uint16_t key : keys)
        for (const KeyChange& c : holdKey(h, source, key, true)) changes.push_back(c);
    return changes;
}

std::vector<KeyChange> releaseSource(HeldBySources& h, KeySource source) {
    return holdOnly(h, source, {});
}

bool keyHeld(const HeldBySources& h, uint16_t key) {
    return std::any_of(h.held.begin(), h.held.end(),
                       [key](const HeldBySources::Entry& e) { return e.key == key; });
}

bool sourceHolds(const HeldBySources& h, KeySource source, uint16_t key) {
    return std::any_of(h.held.begin(), h.held.end(), [&](const HeldBySources::Entry& e) {
        return e.key == key && (e.sources & bit(source)) != 0;
    });
}

PadUpdate padMoved(HeldBySources& h, DrivingPad& pad, const PadState& now, bool scrollLockOn) {
    const PadKeys k = padKeys(now, scrollLockOn);
    PadUpdate u;
    // When only the light has changed, this swaps the keys: with A held as it turns on, Up is let
    // go and Space pressed.
    u.changes = holdOnly(h, KeySource::Pad, heldKeys(k));
    // Must be compared before pauseHeld is overwritten below, or a press of Start would never be
    // seen.
    u.pausePressed = k.pause && !pad.pauseHeld;
    pad.state = now;
    pad.pauseHeld = k.pause;
    return u;
}

std::vector<KeyChange> padGone(HeldBySources& h, DrivingPad& pad) {
    // Clearing pauseHeld too means that Start held in the next pad's first state counts as a new
    // press.
    pad = DrivingPad{};
    return releaseSource(h, KeySource::Pad);
}
