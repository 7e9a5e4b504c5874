// The SDL host's key map: physical keys (the same whatever the layout) to set-1 make codes.
#include "hosts/sdl/host_sdl_keymap.h"

#include "hosts/common/pc_keys.h"

// SDL numbers its keys by their USB usage, as the PC key table does.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_APPLICATION == 101 &&
              SDL_SCANCODE_INTERNATIONAL1 == 135 && SDL_SCANCODE_SYSREQ == 154 &&
              SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231);

uint16_t pcKeyOf(SDL_Scancode sc) { return pcKeyOfUsage(int(sc)); }
