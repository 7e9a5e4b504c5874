// Number-to-text routines and the text-to-number conversion that image names are read with.
// A leaf of the program: it includes none of its files, and any of them may include it.
#pragma once

#include <cstdint>
#include <string>

std::string longToText(int32_t v);
std::string intToText(int16_t v);
std::string wordToText(uint16_t v);
std::string realToText(double v);
int16_t nameToNumber(const std::string& text);
