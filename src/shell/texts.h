// Number-to-text routines and image look-up by name.
#pragma once

#include <cstdint>
#include <string>

extern uint16_t heroImages[23];
extern uint16_t debImages[16];
extern uint16_t levelImages[21];
extern uint16_t advImages[13];
extern uint16_t fireImages[17];

std::string longToText(int32_t v);
std::string intToText(int16_t v);
std::string wordToText(uint16_t v);
std::string realToText(double v);
int16_t nameToNumber(const std::string& text);
void findImagesByName();
