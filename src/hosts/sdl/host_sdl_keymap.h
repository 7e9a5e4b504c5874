// The PC keyboard's keys by the window system's physical keys: the SDL host's key map.
// Included by the SDL host's event file only.
#pragma once

#include <SDL.h>

#include <cstdint>

// The set-1 make code of the PC key at a physical key; 0xE0xx for the extended keys and
// 0xE11D for Pause. Zero: no such key on a PC keyboard.
uint16_t pcKeyOf(SDL_Scancode sc);
