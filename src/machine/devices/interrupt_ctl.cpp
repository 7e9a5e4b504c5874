// The interrupt controller as the program uses it: the non-specific end-of-interrupt
// command (0x20 to port 0x20) acknowledges the line in service; the mask register at
// port 0x21 is taken and changes nothing, as every line stays enabled.
#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

bool portOut(uint16_t port, uint8_t v) {
    if (port == 0x20 && v == 0x20) endOfInterrupt();
    return true;
}

}  // namespace

const Device interruptController = {nullptr, nullptr, nullptr, 0x20, 0x21, nullptr, portOut};
