// The keyboard and its controller: host key events become scan-code set 1 bytes (make,
// break = make | 0x80, E0 before the extended keys, the Pause key's E1 sequence), held in
// the keyboard's small buffer and handed over one byte per keyboard interrupt through
// port 0x60. The key pressed last repeats at the typematic rate. The LED command 0xED
// and its LED byte are each answered by an acknowledge byte 0xFA.
//
// Also the system's own keyboard handler (vector 9 at power-on), which fills the BIOS
// type-ahead buffer, and the BIOS keyboard service INT 16h that reads it.
#include <algorithm>
#include <deque>
#include <set>

#include "platform/internal.h"

namespace {

constexpr size_t kBufferBytes = 64;
constexpr uint64_t kByteGapNs = 1 * kNsPerMs;
constexpr uint64_t kTypematicDelayNs = 500 * kNsPerMs;
constexpr uint64_t kTypematicPeriodNs = 91743119;  // 10.9 repeats per second
constexpr uint16_t kPauseKey = 0xE11D;

std::deque<uint8_t> pending;
uint64_t nextByteNs = 0;
uint64_t lastDeliveryNs = 0;
bool anyDelivered = false;
uint8_t dataByte = 0;
bool outputFull = false;
std::set<uint16_t> held;
uint16_t repeatKey = 0;
uint64_t repeatNs = 0;
bool ledByteNext = false;
uint8_t leds = 0;

// The system handler's own state: a prefix seen, and bytes of the Pause sequence to skip.
bool sysExtended = false;
int sysSkip = 0;

void push(uint8_t b, uint64_t at) {
    if (pending.size() >= kBufferBytes) return;
    if (pending.empty()) {
        uint64_t earliest = anyDelivered ? lastDeliveryNs + kByteGapNs : 0;
        nextByteNs = std::max(at, earliest);
    }
    pending.push_back(b);
}

void sendMake(uint16_t key, uint64_t at) {
    if (key == kPauseKey) {
        for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) push(b, at);
    } else if ((key >> 8) == 0xE0) {
        push(0xE0, at);
        push(uint8_t(key & 0x7F), at);
    } else {
        push(uint8_t(key & 0x7F), at);
    }
}

void sendBreak(uint16_t key, uint64_t at) {
    if (key == kPauseKey) return;
    if ((key >> 8) == 0xE0) push(0xE0, at);
    push(uint8_t(key | 0x80), at);
}

bool validKey(uint16_t key) {
    uint8_t hi = uint8_t(key >> 8), lo = uint8_t(key);
    if (key == kPauseKey) return true;
    return (hi == 0 || hi == 0xE0) && lo != 0 && lo < 0x80;
}

void setLeds(uint8_t v) {
    leds = v & 7;
    machineHost().ledsChanged(leds);
}

}  // namespace

void keyboardControllerReset() {
    pending.clear();
    nextByteNs = lastDeliveryNs = 0;
    anyDelivered = false;
    dataByte = 0;
    outputFull = false;
    held.clear();
    repeatKey = 0;
    ledByteNext = false;
    leds = 0;
    sysExtended = false;
    sysSkip = 0;
    uint8_t* bda = conventionalMemory() + 0x400;
    bda[0x1A] = 0x1E, bda[0x1B] = 0;
    bda[0x1C] = 0x1E, bda[0x1D] = 0;
    bda[0x80] = 0x1E, bda[0x81] = 0;
    bda[0x82] = 0x3E, bda[0x83] = 0;
    bda[0x17] = bda[0x18] = 0;
    bda[0x97] = 0;
}

void keyboardKeyEvent(uint16_t key, bool down) {
    if (!validKey(key)) return;
    uint64_t now = machineClockNs();
    if (down) {
        if (!held.insert(key).second) return;  // already held: the keyboard repeats it
        sendMake(key, now);
        repeatKey = key == kPauseKey ? 0 : key;
        repeatNs = now + kTypematicDelayNs;
    } else {
        if (held.erase(key) == 0) return;
        sendBreak(key, now);
        if (repeatKey == key) repeatKey = 0;
    }
}

void keyboardReleaseAll() {
    uint64_t now = machineClockNs();
    for (uint16_t key : held) sendBreak(key, now);
    held.clear();
    repeatKey = 0;
}

bool keyboardKeyHeld(uint16_t key) { return held.count(key) != 0; }
uint8_t keyboardLeds() { return leds; }

uint64_t keyboardNextEvent() {
    uint64_t t = pending.empty() ? kNever : nextByteNs;
    if (repeatKey) t = std::min(t, repeatNs);
    return t;
}

void keyboardRunEvent() {
    bool byteFirst = !pending.empty() && (!repeatKey || nextByteNs <= repeatNs);
    if (!byteFirst) {
        uint64_t at = repeatNs;
        repeatNs += kTypematicPeriodNs;
        sendMake(repeatKey, at);
        return;
    }
    dataByte = pending.front();
    pending.pop_front();
    outputFull = true;
    lastDeliveryNs = nextByteNs;
    anyDelivered = true;
    if (!pending.empty()) nextByteNs = lastDeliveryNs + kByteGapNs;
    if (InterruptHandler h = getVector(9)) deliverInterrupt(h, 1);
}

void keyboardPortOut(uint16_t port, uint8_t v) {
    if (port != 0x60) return;  // controller commands (port 0x64) change nothing here
    uint64_t now = machineClockNs();
    if (ledByteNext) {
        ledByteNext = false;
        setLeds(v);
        push(0xFA, now);
    } else if (v == 0xED) {
        ledByteNext = true;
        push(0xFA, now);
    } else if (v == 0xEE) {
        push(0xEE, now);  // echo
    } else {
        push(0xFA, now);
        if (v == 0xFF) push(0xAA, now);  // reset: self-test passed
    }
}

uint8_t keyboardPortIn(uint16_t port) {
    if (port == 0x60) {
        outputFull = false;
        return dataByte;
    }
    return uint8_t(0x14 | (outputFull ? 0x01 : 0x00));
}

// ---------------------------------------------------------------------------------------
// The system's keyboard handler and the BIOS type-ahead buffer
// ---------------------------------------------------------------------------------------
namespace {

// US layout, keys 0x00-0x39: unshifted and shifted characters (0 = no character).
const char kUnshifted[0x3A + 1] =
    "\0\x1b"
    "1234567890-=\x08\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
const char kShifted[0x3A + 1] =
    "\0\x1b"
    "!@#$%^&*()_+\x08\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";

uint16_t bdaWord(uint8_t off) {
    const uint8_t* bda = conventionalMemory() + 0x400;
    return uint16_t(bda[off] | bda[off + 1] << 8);
}

void setBdaWord(uint8_t off, uint16_t v) {
    uint8_t* bda = conventionalMemory() + 0x400;
    bda[off] = uint8_t(v);
    bda[off + 1] = uint8_t(v >> 8);
}

// Head and tail are offsets from 0040:0000 into the 16-word buffer at 0x1E-0x3D; one
// slot stays empty so that a full buffer can be told from an empty one.
uint16_t nextSlot(uint16_t at) {
    at = uint16_t(at + 2);
    return at >= 0x3E || at < 0x1E ? 0x1E : at;
}

void typeAheadPut(uint16_t word) {
    uint16_t tail = bdaWord(0x1C);
    if (tail < 0x1E || tail > 0x3C) tail = 0x1E;
    uint16_t next = nextSlot(tail);
    if (next == bdaWord(0x1A)) return;  // full: the key is lost
    setBdaWord(uint8_t(tail), word);
    setBdaWord(0x1C, next);
}

}  // namespace

void systemKeyboardHandler() {
    uint8_t b = inp(0x60);
    uint8_t* bda = conventionalMemory() + 0x400;
    bool extended = sysExtended;
    sysExtended = false;
    if (sysSkip > 0) {
        --sysSkip;
    } else if (b == 0xE0) {
        sysExtended = true;
    } else if (b == 0xE1) {
        sysSkip = 2;
    } else if (b != 0xFA && b != 0xFE && b != 0xAA && b != 0xEE && b != 0x00 && b != 0xFF) {
        bool release = b & 0x80;
        uint8_t code = b & 0x7F;
        uint8_t& shifts = bda[0x17];
        uint8_t& lockHeld = bda[0x18];
        int shiftBit = -1, lockBit = -1;
        if (code == 0x36)
            shiftBit = 0;
        else if (code == 0x2A)
            shiftBit = 1;
        else if (code == 0x1D)
            shiftBit = 2;
        else if (code == 0x38)
            shiftBit = 3;
        else if (code == 0x46)
            lockBit = 4;
        else if (code == 0x45)
            lockBit = 5;
        else if (code == 0x3A)
            lockBit = 6;
        if (extended && (code == 0x2A || code == 0x36)) {
            // the keyboard's own shift bytes around grey keys: not a key
        } else if (shiftBit >= 0) {
            if (release)
                shifts &= uint8_t(~(1 << shiftBit));
            else
                shifts |= uint8_t(1 << shiftBit);
        } else if (lockBit >= 0) {
            if (release) {
                lockHeld &= uint8_t(~(1 << lockBit));
            } else if (!(lockHeld >> lockBit & 1)) {
                lockHeld |= uint8_t(1 << lockBit);
                shifts ^= uint8_t(1 << lockBit);
                uint8_t l =
                    uint8_t((shifts >> 4 & 1) | (shifts >> 5 & 1) << 1 | (shifts >> 6 & 1) << 2);
                bda[0x97] = uint8_t((bda[0x97] & ~7) | l);
                setLeds(l);
            }
        } else if (!release && code <= 0x58) {
            bool shift = shifts & 3, ctrl = shifts & 4, alt = shifts & 8;
            uint8_t ch = 0;
            if (code < 0x3A && !(extended && code != 0x1C && code != 0x35)) {
                ch = uint8_t(shift ? kShifted[code] : kUnshifted[code]);
                bool letter = (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
                if (letter && (shifts & 0x40)) ch ^= 0x20;  // Caps Lock
                if (ctrl && letter) ch = uint8_t((ch | 0x20) - 'a' + 1);
                if (alt) ch = 0;
            } else if (!extended && (code == 0x4A || code == 0x4E)) {
                ch = code == 0x4A ? '-' : '+';
            }
            if (code <= 0x53) typeAheadPut(uint16_t(code << 8 | ch));
        }
    }
    outp(0x20, 0x20);
}

bool biosKeyWaiting() { return bdaWord(0x1A) != bdaWord(0x1C); }

// Function 0 waits with interrupts enabled, as the BIOS does.
uint16_t biosReadKey() {
    bool wasEnabled = interruptsEnabled();
    enableInterrupts();
    while (!biosKeyWaiting()) pollPoint();
    if (!wasEnabled) disableInterrupts();
    uint16_t head = bdaWord(0x1A);
    if (head < 0x1E || head > 0x3C) head = 0x1E;
    uint16_t word = bdaWord(uint8_t(head));
    setBdaWord(0x1A, nextSlot(head));
    return word;
}
