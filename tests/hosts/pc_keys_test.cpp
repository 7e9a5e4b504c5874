// The keyboard's keys by their place: the one table the window and the page turn their
// key events into.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "hosts/common/pc_keys.h"

// Each place on the keyboard once, under one name of the page; no two places give the same
// key, but for the key beside Enter, which a 104-key and a 105-key board number apart.
TEST(PcKeys, EveryKeyHasOnePlaceOneNameAndOneCode) {
    std::set<uint16_t> usages;
    std::set<std::string> names;
    std::map<uint16_t, int> places;
    for (const PcKey& k : pcKeys()) {
        EXPECT_TRUE(usages.insert(k.usage).second) << "usage " << k.usage;
        if (k.code[0] != '\0') { EXPECT_TRUE(names.insert(k.code).second) << k.code; }
        ++places[k.make];
        // A set-1 make code: one byte below the break bit, after no prefix, E0, or E1 (Pause).
        const uint8_t low = uint8_t(k.make), prefix = uint8_t(k.make >> 8);
        EXPECT_TRUE(low >= 1 && low < 0x80) << k.code;
        EXPECT_TRUE(prefix == 0 || prefix == 0xE0 || (prefix == 0xE1 && low == 0x1D)) << k.code;
    }
    for (auto [make, count] : places)
        EXPECT_EQ(count, make == 0x2B ? 2 : 1) << std::hex << "make " << make;
    EXPECT_GE(usages.size(), 104u) << "a whole PC keyboard";
}

// The keys the game and the editor read, and the ones a player might take for them: the
// grey arrows are extended, the keypad's are not; the right Alt is extended too.
TEST(PcKeys, TheKeysTheProgramReadsAreWhereThePlayerLooks) {
    const std::map<std::string, uint16_t> want = {
        {"ArrowUp", 0xE048},   {"ArrowLeft", 0xE04B},   {"ArrowRight", 0xE04D},
        {"ArrowDown", 0xE050}, {"Escape", 0x01},        {"Space", 0x39},
        {"AltLeft", 0x38},     {"AltRight", 0xE038},    {"ScrollLock", 0x46},
        {"Pause", 0xE11D},     {"Numpad8", 0x48},       {"Numpad4", 0x4B},
        {"Enter", 0x1C},       {"NumpadEnter", 0xE01C}, {"KeyE", 0x12},
        {"KeyA", 0x1E},        {"Digit1", 0x02},        {"IntlBackslash", 0x56},
    };
    std::map<std::string, uint16_t> have;
    for (const PcKey& k : pcKeys()) have[k.code] = k.make;
    for (const auto& [name, make] : want) {
        ASSERT_TRUE(have.count(name)) << name;
        EXPECT_EQ(have[name], make) << name;
    }
}

TEST(PcKeys, AUsageNumberGivesItsKeyAndAnUnknownOneNothing) {
    for (const PcKey& k : pcKeys()) EXPECT_EQ(pcKeyOfUsage(k.usage), k.make) << k.usage;
    for (int usage : {-1, 0, 1, 3, 102, 104, 223, 232, 255, 1000})
        EXPECT_EQ(pcKeyOfUsage(usage), 0);
}
