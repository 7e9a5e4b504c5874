// Text output in the built-in proportional font. The expanded font holds the offset of
// its glyph table at byte 7; entry c - 32 of the table names the offset of the glyph of
// code c, a plain 14-row bitmap whose width is the character's advance.
#include "graphics/text.h"

#include "graphics/draw.h"
#include "graphics/internal.h"

namespace {

constexpr uint32_t kFontBytes = 23000;
constexpr uint16_t kNoGlyphAdvance = 2;

inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The glyph of a code, or null when the code has none or there is no font.
const uint8_t* glyphOf(uint8_t code) {
    if (code < 32 || code > 240 || !fontBuffer) return nullptr;
    const uint32_t entry = uint32_t(word(fontBuffer + 7)) + 4u * (code - 32) + 2;
    if (entry + 2 > kFontBytes) return nullptr;
    const uint32_t glyph = word(fontBuffer + entry);
    if (glyph + 12 > kFontBytes) return nullptr;
    return fontBuffer + glyph;
}

}  // namespace

uint16_t drawChar(int16_t x, int16_t y, uint8_t code) {
    const uint8_t* glyph = glyphOf(code);
    if (!glyph) return kNoGlyphAdvance;
    // Paper 0 means a transparent background; any other paper paints the whole cell,
    // except pixels whose colour would be 254.
    const uint8_t remembered = transparentKey;
    transparentKey = (colourPair >> 8) == 0 ? 0 : 254;
    drawGlyph(x, y, glyph);
    transparentKey = remembered;
    return word(glyph);
}

void drawText(int16_t x, int16_t y, const std::string& text) {
    if (libraryDisabled) return;
    const size_t length = text.size() < 255 ? text.size() : 255;
    for (size_t i = 0; i < length; ++i) x = int16_t(x + drawChar(x, y, uint8_t(text[i])));
}

uint16_t charAdvance(uint8_t code) {
    const uint8_t* glyph = glyphOf(code);
    return glyph ? word(glyph) : kNoGlyphAdvance;
}

uint16_t textWidth(const std::string& text) {
    if (libraryDisabled) return 0;
    uint16_t sum = 0;
    const size_t length = text.size() < 255 ? text.size() : 255;
    for (size_t i = 0; i < length; ++i) sum = uint16_t(sum + charAdvance(uint8_t(text[i])));
    return sum;
}
