// Text in the built-in font: advances, widths, glyph shapes and clipping.
#include "graphics/text.h"
#include "graphics/lines.h"
#include "graphics_fixture.h"
#include "shell/texts.h"

namespace {

// The widths of the font; the ten digits all advance by 6 (tabular figures), the 1 too.
const int kAdvance[] = {
    4, 4, 5, 7,  6,  10, 9, 4,  4, 4, 6,  6, 4, 4, 4, 4,  6,  6, 6, 6,  6, 6,  6, 6, 6, 6, 4,  4, 6,
    6, 6, 5, 10, 8,  7,  7, 8,  7, 7, 8,  8, 4, 5, 9, 7,  10, 8, 8, 7,  8, 8,  5, 8, 8, 8, 12, 8, 8,
    7, 5, 4, 4,  5,  7,  4, 6,  5, 5, 6,  5, 6, 6, 7, 4,  4,  6, 4, 10, 7, 6,  6, 6, 5, 4, 4,  6, 7,
    8, 6, 7, 6,  4,  4,  5, 6,  7, 8, 7,  7, 7, 8, 7, 10, 6,  8, 8, 8,  7, 10, 8, 8, 8, 7, 7,  8, 9,
    8, 8, 8, 8,  10, 10, 8, 10, 7, 7, 11, 7, 6, 6, 5, 5,  6,  5, 8, 4,  7, 7,  6, 6, 8, 7, 6,  7,
};
int expectedAdvance(int code) {
    if (code < 32 || code > 240) return 2;
    if (code < 176) return kAdvance[code - 32];
    const int small[] = {6, 5, 6, 7, 7, 6, 7, 7, 9, 9, 6, 8, 5, 5, 8, 6};
    if (code >= 224 && code < 240) return small[code - 224];
    return 4;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        startGraphics();
        clearPage(0, 3);
    }
};

TEST_F(Text, AdvancesFollowTheWidthTable) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(charAdvance(uint8_t(c)), expectedAdvance(c)) << "code " << c;
    EXPECT_EQ(textWidth("SCORE: "), 43);
    EXPECT_EQ(textWidth("HELP"), 29);
    EXPECT_EQ(textWidth("EXIT"), 27);
    EXPECT_EQ(textWidth(""), 0);
    EXPECT_EQ(textWidth("\t\xFA"), 4);
}

// Where glyph c has ink, drawn alone with paper 0 at (0, 0) on a cleared page.
std::vector<std::pair<int, int>> inkOf(int c) {
    clearPage(0, 3);
    setColourPair(0x000E);
    drawChar(0, 0, uint8_t(c));
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 12; ++x)
            if (pixelAt(0, x, y) == 14) ink.push_back({x, y});
    return ink;
}

TEST_F(Text, GlyphsKeepTheirRowsAndABlankFirstColumn) {
    auto rows = [](const std::vector<std::pair<int, int>>& ink) {
        int top = 99, bottom = -1;
        for (auto [x, y] : ink) top = std::min(top, y), bottom = std::max(bottom, y);
        return std::pair{top, bottom};
    };
    for (int c = 33; c <= 240; ++c) {
        const auto ink = inkOf(c);
        for (auto [x, y] : ink) {
            ASSERT_GT(x, 0) << "code " << c << " inks its spacing column";
            ASSERT_LT(x, expectedAdvance(c)) << "code " << c;
        }
        const bool blank = (c >= 176 && c < 224) || c == 240;
        EXPECT_EQ(ink.empty(), blank) << "code " << c;
        if (ink.empty()) continue;
        const auto [top, bottom] = rows(ink);
        const bool tall = c == 36 || c == 64 || c == 137;
        EXPECT_EQ(top <= 1, tall) << "code " << c;
        EXPECT_GE(top, 1) << "code " << c;
        const bool capitalOrDigit = (c >= 'A' && c <= 'Z' && c != 'Q') || (c >= '0' && c <= '9');
        if (capitalOrDigit) { EXPECT_EQ(rows(ink), std::pair(4, 11)) << "code " << c; }
    }
    for (int c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_EQ(rows(inkOf(c)).second, 13) << char(c);
    for (int c : {'a', 'e', 'o', 'x'}) EXPECT_EQ(rows(inkOf(c)), std::pair(6, 11)) << char(c);
}

TEST_F(Text, PaperZeroKeepsTheBackgroundOtherPaperFillsTheCell) {
    setTransparentKey(77);
    setColourPair(0x000E);
    EXPECT_EQ(drawChar(20, 30, 'H'), 8);
    EXPECT_EQ(getTransparentKey(), 77) << "the key is put back";
    EXPECT_EQ(pixelAt(0, 20, 30), 3);
    EXPECT_EQ(pixelAt(0, 21, 4 + 30), 14);
    setColourPair(0x080E);
    drawChar(20, 30, 'H');
    for (int y = 30; y < 44; ++y)
        for (int x = 20; x < 28; ++x) ASSERT_TRUE(pixelAt(0, x, y) == 8 || pixelAt(0, x, y) == 14);
    EXPECT_EQ(pixelAt(0, 20, 30), 8);
    EXPECT_EQ(pixelAt(0, 28, 30), 3);
    EXPECT_EQ(pixelAt(0, 20, 44), 3);
    // Codes without a glyph advance by 2 and draw nothing.
    clearPage(0, 3);
    EXPECT_EQ(drawChar(0, 0, 9), 2);
    EXPECT_EQ(drawChar(0, 0, 250), 2);
    drawText(0, 0, "");
    for (int x = 0; x < 12; ++x) EXPECT_EQ(pixelAt(0, x, 5), 3);
}

TEST_F(Text, TextIsClippedAtClipRightAndDrawnLeftToRight) {
    setColourPair(0x0800);
    drawText(310, 0, "WWW");
    for (int y = 0; y < 14; ++y) {
        EXPECT_EQ(pixelAt(0, 319, y) == 8 || pixelAt(0, 319, y) == 0, true);
        EXPECT_EQ(pixelAt(0, 0, y), 3) << "nothing wraps";
    }
    clearPage(0, 3);
    drawText(0, 0, "AB");
    EXPECT_EQ(pixelAt(0, 7, 0), 8) << "A's cell";
    EXPECT_EQ(pixelAt(0, 8 + 6, 0), 8) << "B's cell follows at 8";
    EXPECT_EQ(pixelAt(0, 15, 0), 3);
    libraryDisabled = true;
    EXPECT_EQ(textWidth("HELP"), 0);
}

// The game's bar writes its numbers over the page as it was two frames before, with paper
// 8: a number drawn over the one before it must cover it whole, or a column of the old
// digit stays standing ("LEVEL: 1" over "LEVEL: 0"). Every level number after its
// predecessor, and every score after a score a few flies and bubbles lower, at the bar's
// rows of both screen modes, leaves the same pixels as the new text drawn alone.
TEST_F(Text, ANumberInTheBarCoversTheOneBeforeIt) {
    auto blank = [](int row) {
        setColourPair(0x0803);
        for (int y = row; y < row + 14; ++y) drawLine(0, int16_t(y), 159, int16_t(y));
        setColourPair(0x0807);
    };
    auto cells = [](int row) {
        std::vector<uint8_t> v;
        for (int y = row; y < row + 14; ++y)
            for (int x = 0; x < 160; ++x) v.push_back(pixelAt(0, x, y));
        return v;
    };
    auto check = [&](int row, const std::string& label, int32_t before, int32_t after) {
        blank(row);
        drawText(1, int16_t(row), label + longToText(after));
        const auto alone = cells(row);
        blank(row);
        drawText(1, int16_t(row), label + longToText(before));
        drawText(1, int16_t(row), label + longToText(after));
        return cells(row) == alone;
    };
    for (bool mode200 : {false, true}) {
        if (mode200) enterMode200();
        const int scoreRow = mode200 ? 162 : 193, levelRow = mode200 ? 175 : 206;
        setClip(319, mode200 ? 199 : 239);
        setTransparentKey(254);
        for (int n = 1; n < 256; ++n)
            ASSERT_TRUE(check(levelRow, "LEVEL: ", n - 1, n)) << "level " << n;
        for (int32_t from : {0, 99000, 999000})
            for (int32_t s = from; s <= from + 2000; s += 100)
                for (int32_t gain = 100; gain <= 800; gain += 100)
                    ASSERT_TRUE(check(scoreRow, "SCORE: ", s, s + gain))
                        << "score " << s << " then " << s + gain;
    }
}

TEST(TextWithoutFont, EveryCharacterAdvancesByTwo) {
    machineReset(MachineConfig{});
    EXPECT_EQ(charAdvance('A'), 2);
    EXPECT_EQ(drawChar(0, 0, 'A'), 2);
    EXPECT_EQ(textWidth("ABC"), 6);
}

}  // namespace
