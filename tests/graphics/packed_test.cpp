// The packed-stream decoder and its encoder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/font.h"
#include "graphics/packed.h"
#include "packer.h"

namespace {

// Three nodes: root (inner, children at 8 and 16), leaf 'A', leaf 'B'; then L and bits.
std::vector<uint8_t> worked(uint16_t nodeWord, uint16_t length, std::vector<uint8_t> bits) {
    std::vector<uint8_t> s = {uint8_t(nodeWord),
                              uint8_t(nodeWord >> 8),
                              3,
                              0,
                              0xFF,
                              0xFF,
                              8,
                              0,
                              16,
                              0,
                              1,
                              0,
                              0x41,
                              0,
                              0,
                              0,
                              0,
                              0,
                              2,
                              0,
                              0x42,
                              0,
                              0,
                              0,
                              0,
                              0,
                              uint8_t(length),
                              uint8_t(length >> 8)};
    s.insert(s.end(), bits.begin(), bits.end());
    return s;
}

TEST(Unpack, WorkedExampleWithAndWithoutMarker) {
    for (uint16_t nodeWord : {uint16_t(0x8003), uint16_t(0x0003)}) {
        const auto s = worked(nodeWord, 3, {0x06});
        uint8_t out[4] = {0, 0, 0, 0xCC};
        unpack(s.data(), out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "ABB");
        EXPECT_EQ(out[3], 0xCC);
        uint8_t checked[3] = {};
        EXPECT_TRUE(unpackChecked(s.data(), uint32_t(s.size()), checked, 3));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(checked), 3), "ABB");
    }
}

TEST(Unpack, OneBytePerBitAcrossByteBoundaryAndStopsAtLength) {
    // Root with two leaves: bits 0,1,0,1,1,0,0,1, then 1,0 from the next byte, whose
    // further bits would make more symbols that must not be written.
    const auto s = worked(0x8003, 10, {0b10011010, 0b11111101});
    std::vector<uint8_t> out(12, 0xCC);
    unpack(s.data(), out.data());
    EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "ABABBAABBA");
    EXPECT_EQ(out[10], 0xCC);
    std::vector<uint8_t> checked(12, 0xCC);
    EXPECT_TRUE(unpackChecked(s.data(), uint32_t(s.size()), checked.data(), 10));
    EXPECT_EQ(checked, out);
}

TEST(UnpackChecked, RejectsMalformedStreams) {
    std::vector<uint8_t> out(16);
    auto s = worked(0x8003, 3, {0x06});
    // Child offset past the node table, and one not on a node boundary.
    for (uint8_t bad : {uint8_t(24), uint8_t(12)}) {
        auto t = s;
        t[8] = bad;
        EXPECT_FALSE(unpackChecked(t.data(), uint32_t(t.size()), out.data(), 16)) << int(bad);
    }
    // A cycle without a leaf: the root's child 1 points back at the root.
    auto cycle = worked(0x8003, 3, {0xFF, 0xFF, 0xFF, 0xFF});
    cycle[8] = 0;
    EXPECT_FALSE(unpackChecked(cycle.data(), uint32_t(cycle.size()), out.data(), 16));
    // A bit stream that ends before the tenth symbol.
    auto shortStream = worked(0x8003, 10, {0x06});
    EXPECT_FALSE(unpackChecked(shortStream.data(), uint32_t(shortStream.size()), out.data(), 16));
    // A node table longer than the source, and a destination shorter than L.
    EXPECT_FALSE(unpackChecked(s.data(), 20, out.data(), 16));
    EXPECT_FALSE(unpackChecked(s.data(), uint32_t(s.size()), out.data(), 2));
}

void expectRoundTrip(const std::vector<uint8_t>& data, bool marked, int lowByte) {
    const auto s = packStream(data, marked, lowByte);
    const uint16_t nodeWord = uint16_t(s[0] | s[1] << 8);
    EXPECT_EQ((nodeWord & 0x8000) != 0, marked);
    if (lowByte >= 0) { EXPECT_EQ(s[0], lowByte); }
    const uint16_t nodes = nodeWord & 0x7FFF;
    EXPECT_EQ(s[2 + 2] | s[2 + 3] << 8, 0xFFFF) << "the root is an inner node";
    EXPECT_EQ(s[2] | s[3] << 8, data.size() & 0xFFFF) << "the root's weight is L";
    EXPECT_EQ(size_t(s[2 + 8 * nodes] | s[3 + 8 * nodes] << 8), data.size());
    std::vector<uint8_t> out(data.size() + 1, 0xA5);
    unpack(s.data(), out.data());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xA5);
    std::vector<uint8_t> checked(data.size());
    EXPECT_TRUE(
        unpackChecked(s.data(), uint32_t(s.size()), checked.data(), uint32_t(checked.size())));
    EXPECT_EQ(checked, data);
}

TEST(PackStream, RoundTripsRandomSkewedAndOneSymbolData) {
    std::mt19937 rng(7);
    std::vector<uint8_t> uniform(65535), skewed(5000), two(17);
    for (auto& b : uniform) b = uint8_t(rng());
    // Geometric frequencies make the longest codes the tree can have.
    for (auto& b : skewed)
        b = uint8_t(std::min<int>(40, std::geometric_distribution<int>(0.5)(rng)));
    for (size_t i = 0; i < two.size(); ++i) two[i] = i % 3 ? 'x' : 'y';
    expectRoundTrip(uniform, false, -1);
    expectRoundTrip(skewed, true, -1);
    expectRoundTrip(two, true, 0xEF);
    expectRoundTrip({0x42}, false, -1);
    expectRoundTrip(std::vector<uint8_t>(300, 7), true, 0xEF);
    // A single symbol still takes one bit each: a root over one leaf.
    const auto one = packStream(std::vector<uint8_t>(16, 9));
    EXPECT_EQ(one[0], 2);
    EXPECT_EQ(one.size(), 2u + 16 + 2 + 2);
}

TEST(PackStream, RefusesEmptyAndOversizedData) {
    EXPECT_THROW(packStream({}), std::invalid_argument);
    EXPECT_THROW(packStream(std::vector<uint8_t>(65536)), std::invalid_argument);
}

TEST(BuiltInFont, StreamIsFoundByItsProbeAndFitsTheFontBuffer) {
    ASSERT_GT(builtInFontBlockSize, 10u);
    ASSERT_EQ(builtInFontBlock[3], 0xEF);
    const uint8_t* s = builtInFontBlock + 3;
    const uint16_t nodes = uint16_t(s[0] | s[1] << 8);
    EXPECT_EQ(nodes & 0xFF, 0xEF);
    EXPECT_EQ(nodes & 0x8000, 0);
    const uint16_t length = uint16_t(s[2 + 8 * nodes] | s[3 + 8 * nodes] << 8);
    EXPECT_LE(length, 23000);
    std::vector<uint8_t> font(23000);
    ASSERT_TRUE(unpackChecked(s, builtInFontBlockSize - 3, font.data(), uint32_t(font.size())));
    // Re-packing the expanded font gives the same bytes back through the decoder.
    std::vector<uint8_t> expanded(font.begin(), font.begin() + length);
    expectRoundTrip(expanded, false, 0xEF);
}

}  // namespace
