// The keys of the PC keyboard by their place on the keyboard, whatever the layout: what the
// hosts turn their key events into. Included by the hosts only.
#pragma once

#include <cstdint>
#include <span>

struct PcKey {
    uint16_t usage;    // the key's USB usage number (keyboard page), as SDL numbers its keys
    const char* code;  // the page's name for the key (KeyboardEvent.code), "" for none
    uint16_t make;     // set-1 make code; 0xE0xx for the extended keys, 0xE11D for Pause
};

// Every key of a PC keyboard, once.
std::span<const PcKey> pcKeys();
// The make code of the key with this USB usage number; 0 for a key a PC keyboard lacks.
uint16_t pcKeyOfUsage(int usage);
