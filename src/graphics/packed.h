// Packed-stream decoder: the library's byte-oriented Huffman format.
#pragma once

#include <cstdint>

// Unpacks the stream whose node word is at source into destination: exactly the stream's
// output length L of bytes. Nothing is checked; for streams the program made itself.
void unpack(const uint8_t* source, uint8_t* destination);

// The same, reading at most sourceSize bytes of stream and writing at most destSize bytes;
// returns true when all L bytes were written, false (having written what it could) when
// the stream is malformed (no nodes, a child offset outside the node table, a code longer
// than the table can hold, a bit stream that ends early) or L exceeds destSize. Used
// wherever the stream comes from a file.
bool unpackChecked(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                   uint32_t destSize);
