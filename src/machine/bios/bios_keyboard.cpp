// The BIOS keyboard service: the system's own keyboard handler (vector 9 at power-on),
// which fills the type-ahead buffer in the BIOS data area, and INT 16h, which reads it and
// waits at poll points for a key.
#include "machine/bios/bios.h"
#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

// The handler's own state: a prefix seen, and bytes of the Pause sequence to skip.
bool sysExtended = false;
int sysSkip = 0;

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

void biosKeyboardReset() {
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

namespace {

// The shift keys' bits in the shift byte at 0040:0017 (Right Shift, Left Shift, Ctrl, Alt)
// and the lock keys' (Scroll, Num, Caps Lock); -1 for any other key.
int shiftBitOf(uint8_t code) {
    switch (code) {
    case 0x36: return 0;
    case 0x2A: return 1;
    case 0x1D: return 2;
    case 0x38: return 3;
    default: return -1;
    }
}

int lockBitOf(uint8_t code) {
    switch (code) {
    case 0x46: return 4;
    case 0x45: return 5;
    case 0x3A: return 6;
    default: return -1;
    }
}

// A lock key toggles on its press (not its repeats, while 0040:0018 marks it held) and the
// keyboard's LEDs follow, also in the LED byte at 0040:0097.
void lockKey(uint8_t* bda, int bit, bool release) {
    uint8_t& shifts = bda[0x17];
    uint8_t& lockHeld = bda[0x18];
    if (release) {
        lockHeld &= uint8_t(~(1 << bit));
        return;
    }
    if (lockHeld >> bit & 1) return;
    lockHeld |= uint8_t(1 << bit);
    shifts ^= uint8_t(1 << bit);
    uint8_t l = uint8_t((shifts >> 4 & 1) | (shifts >> 5 & 1) << 1 | (shifts >> 6 & 1) << 2);
    bda[0x97] = uint8_t((bda[0x97] & ~7) | l);
    keyboardSetLeds(l);
}

// A key press that is no shift or lock key: its scan code and character (0 for none, and
// for every key with Alt) go into the type-ahead buffer, keys up to Delete only.
void typeKey(uint8_t shifts, uint8_t code, bool extended) {
    if (code > 0x58) return;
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

// One make or break code (prefixes and answers taken out before).
void keyByte(uint8_t b, bool extended) {
    uint8_t* bda = conventionalMemory() + 0x400;
    bool release = b & 0x80;
    uint8_t code = b & 0x7F;
    // The keyboard's own shift bytes around grey keys are not keys.
    if (extended && (code == 0x2A || code == 0x36)) return;
    if (int bit = shiftBitOf(code); bit >= 0) {
        if (release)
            bda[0x17] &= uint8_t(~(1 << bit));
        else
            bda[0x17] |= uint8_t(1 << bit);
    } else if (int lock = lockBitOf(code); lock >= 0) {
        lockKey(bda, lock, release);
    } else if (!release) {
        typeKey(bda[0x17], code, extended);
    }
}

bool isAnswer(uint8_t b) {
    return b == 0xFA || b == 0xFE || b == 0xAA || b == 0xEE || b == 0x00 || b == 0xFF;
}

}  // namespace

void systemKeyboardHandler() {
    uint8_t b = inp(0x60);
    bool extended = sysExtended;
    sysExtended = false;
    if (sysSkip > 0)
        --sysSkip;
    else if (b == 0xE0)
        sysExtended = true;
    else if (b == 0xE1)
        sysSkip = 2;
    else if (!isAnswer(b))
        keyByte(b, extended);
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
