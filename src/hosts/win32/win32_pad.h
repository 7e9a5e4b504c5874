// The Win32 host's gamepads through XInput, loaded when the program starts so that a
// Windows without it still runs the game. Included by the Win32 host's event file only.
#pragma once

#include <cstdint>

#include "hosts/common/pad_map.h"

// The state of the pad that drives the game (the first one connected), read at most every
// few milliseconds; false while none is connected. Slots without a pad are looked at
// again every two seconds, since asking an empty one is slow.
bool readPad(uint64_t nowNs, PadState& state);
// Whether a pad was connected at the last reading: the host then wakes often enough to
// hear it.
bool padConnected();
