// Number-to-text routines and the text-to-number conversion of image names.
#include "shell/texts.h"

#include <cstdio>

namespace {

constexpr size_t kMaxText = 255;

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
