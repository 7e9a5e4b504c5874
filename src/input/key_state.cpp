// The key state: the tables the keyboard handler keeps (held keys, released keys), the
// lock states, the character tables by key number, and the held-Esc test that every
// waiting loop polls as the program's stop signal.
#include "input/key_state.h"

#include <cstring>

uint8_t KeyStateTable[256];
uint8_t KeyReleasedTable[256];
bool scrollLockOn = false, numLockOn = false, capsLockOn = false;

namespace {

// The held-Esc test used by every waiting loop; published by keyboardStartup.
const uint8_t* escEntry = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// Translation tables: character bytes by set-1 key number. 0xFF gives no character; 0
// marks an extended key whose second byte comes from ExtendedKeyTable.
// ---------------------------------------------------------------------------------------

// clang-format off
const uint8_t UnshiftedKeyTable[256] = {
    /* 0x00 */ 0xFF, 0x1B, '1',  '2',  '3',  '4',  '5',  '6',
    /* 0x08 */ '7',  '8',  '9',  '0',  '-',  '=',  0x08, 0x09,
    /* 0x10 */ 'q',  'w',  'e',  'r',  't',  'y',  'u',  'i',
    /* 0x18 */ 'o',  'p',  '[',  ']',  0x0D, 0xFF, 'a',  's',
    /* 0x20 */ 'd',  'f',  'g',  'h',  'j',  'k',  'l',  ';',
    /* 0x28 */ 0x27, 0x60, 0xFF, 0x5C, 'z',  'x',  'c',  'v',
    /* 0x30 */ 'b',  'n',  'm',  ',',  '.',  '/',  0xFF, '*',
    /* 0x38 */ 0xFF, 0x20, 0xFF, 0,    0,    0,    0,    0,
    /* 0x40 */ 0,    0,    0,    0,    0,    0xFF, 0xFF, 0,
    /* 0x48 */ 0,    0,    '-',  0,    0xFF, 0,    '+',  0,
    /* 0x50 */ 0,    0,    0,    0,
};

const uint8_t ShiftedKeyTable[256] = {
    /* 0x00 */ 0xFF, 0x1B, '!',  0x40, '#',  '$',  '%',  '^',
    /* 0x08 */ '&',  '*',  '(',  ')',  '_',  '+',  0x08, 0x09,
    /* 0x10 */ 'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',
    /* 0x18 */ 'O',  'P',  '{',  '}',  0x0D, 0xFF, 'A',  'S',
    /* 0x20 */ 'D',  'F',  'G',  'H',  'J',  'K',  'L',  ':',
    /* 0x28 */ 0x22, '~',  0xFF, 0x7C, 'Z',  'X',  'C',  'V',
    /* 0x30 */ 'B',  'N',  'M',  '<',  '>',  '?',  0xFF, '*',
    /* 0x38 */ 0xFF, 0x20, 0xFF, 0,    0,    0,    0,    0,
    /* 0x40 */ 0,    0,    0,    0,    0,    0xFF, 0xFF, 0,
    /* 0x48 */ 0,    0,    '-',  0,    0xFF, 0,    '+',  0,
    /* 0x50 */ 0,    0,    0,    0,
};

// The second byte of an extended key; keys that never give 0 hold 0x20 here, never read.
const uint8_t ExtendedKeyTable[256] = {
    /* 0x00 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x08 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x10 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x18 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x20 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x28 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x30 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x38 */ 0x20, 0x20, 0x20, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    /* 0x40 */ 0x40, 0x41, 0x42, 0x43, 0x44, 0x20, 0x20, 0x47,
    /* 0x48 */ 0x48, 0x49, 0x20, 0x4B, 0x20, 0x4D, 0x20, 0x4F,
    /* 0x50 */ 0x50, 0x51, 0x52, 0x53,
};
// clang-format on

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void keyboardStartup() {
    std::memset(KeyStateTable, 0, sizeof KeyStateTable);
    std::memset(KeyReleasedTable, 0, sizeof KeyReleasedTable);
    escEntry = &KeyStateTable[kKeyEsc];
}

bool escHeld() { return escEntry != nullptr && *escEntry != 0; }
