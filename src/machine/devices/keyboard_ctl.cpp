// The keyboard and its controller: host key events become scan-code set 1 bytes (make,
// break = make | 0x80, E0 before the extended keys, the Pause key's E1 sequence), held in
// the keyboard's small buffer and handed over one byte per keyboard interrupt through
// port 0x60. The key pressed last repeats at the typematic rate. The LED command 0xED
// and its LED byte are each answered by an acknowledge byte 0xFA.
#include <algorithm>
#include <deque>
#include <set>

#include "machine/core.h"
#include "machine/devices/device.h"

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

void reset(const MachineConfig&) {
    pending.clear();
    nextByteNs = lastDeliveryNs = 0;
    anyDelivered = false;
    dataByte = 0;
    outputFull = false;
    held.clear();
    repeatKey = 0;
    ledByteNext = false;
    leds = 0;
}

}  // namespace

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

namespace {

uint64_t nextEvent() {
    uint64_t t = pending.empty() ? kNever : nextByteNs;
    if (repeatKey) t = std::min(t, repeatNs);
    return t;
}

void runDue() {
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

bool portOut(uint16_t port, uint8_t v) {
    if (port == 0x64) return true;  // controller commands change nothing here
    if (port != 0x60) return false;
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
    return true;
}

bool portIn(uint16_t port, uint8_t& v) {
    if (port == 0x60) {
        outputFull = false;
        v = dataByte;
        return true;
    }
    if (port != 0x64) return false;
    v = uint8_t(0x14 | (outputFull ? 0x01 : 0x00));
    return true;
}

}  // namespace

const Device keyboardController = {reset, nextEvent, runDue, 0x60, 0x64, portIn, portOut};

void keyboardSetLeds(uint8_t v) { setLeds(v); }
