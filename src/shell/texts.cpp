// Number-to-text routines and the image lists found by image name.
#include "shell/texts.h"

#include <cstdio>

#include "graphics/images.h"

uint16_t heroImages[23] = {};
uint16_t debImages[16] = {};
uint16_t levelImages[21] = {};
uint16_t advImages[13] = {};
uint16_t fireImages[17] = {};

namespace {

constexpr size_t kMaxText = 255;

// The number each list entry wants, entry 0 first.
const int16_t kHeroWanted[23] = {9,  2,  7,  3,  8,  7,  10, 11, 12, 13, 14, 12,
                                 20, 21, 22, 17, 18, 19, 15, 16, 4,  5,  23};
const int16_t kDebWanted[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int16_t kLevelWanted[21] = {7, 15, 14, 12, 13, 11, 9,  10, 5,  6, 16,
                                  8, 0,  1,  2,  3,  17, 18, 19, 20, 21};
const int16_t kAdvWanted[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int16_t kFireWanted[17] = {1, 2, 3, 0, 5, 7, 6, 4, 12, 8, 10, 9, 11, 15, 13, 16, 14};

struct ImageList {
    const char* prefix;  // "" for the list named by the number alone
    uint16_t* entries;
    const int16_t* wanted;
    int count;
};

const ImageList kLists[5] = {
    {"", heroImages, kHeroWanted, 23},     {"DEB", debImages, kDebWanted, 16},
    {"0L", levelImages, kLevelWanted, 21}, {"ADV", advImages, kAdvWanted, 13},
    {"FIRE", fireImages, kFireWanted, 17},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string longToText(int32_t v) { return std::to_string(v); }

std::string intToText(int16_t v) { return std::to_string(v); }

std::string wordToText(uint16_t v) { return std::to_string(v); }

std::string realToText(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%3.2f", v);
    std::string s(buf);
    if (s.size() > kMaxText) s.resize(kMaxText);
    return s;
}

// The run time's text-to-integer conversion into a 32-bit long: blanks, a sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after them. The low 16 bits
// are the result; anything else (an overflowing number included) gives -1.
int16_t nameToNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    if (i >= text.size()) return -1;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit =
            hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return -1;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        // A hexadecimal number fills all 32 bits; a decimal one stops at the long's range.
        if (hex ? value > 0xFFFFFFFFull : value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return -1;
    }
    uint32_t bits = uint32_t(value);
    if (negative) bits = uint32_t(0) - bits;
    return int16_t(uint16_t(bits));
}

void findImagesByName() {
    uint16_t count = imageCount();
    for (uint16_t i = 0; i < count; ++i) {
        std::string name = imageName(i);
        for (const ImageList& list : kLists) {
            std::string prefix = list.prefix;
            if (!prefix.empty() &&
                (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0))
                continue;
            int16_t number = nameToNumber(name.substr(prefix.size()));
            for (int j = 0; j < list.count; ++j)
                if (number == list.wanted[j]) list.entries[j] = i;
        }
    }
}
