// Encoder of the packed-stream format that the program's decoder reads.
#pragma once

#include <cstdint>
#include <vector>

// Packs data (1 to 65,535 bytes) into a stream: node word (node count, plus 0x8000 when
// marked), node table (root first), output length, bit stream (least significant bit
// first). When lowByte >= 0 the node count is padded with unreferenced nodes until its low
// byte equals lowByte (the built-in font's stream starts with 0xEF).
std::vector<uint8_t> packStream(const std::vector<uint8_t>& data, bool marked = false,
                                int lowByte = -1);
