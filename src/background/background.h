// The scrolling background: the .IBG file in extended memory, drawn for a scroll position.
#pragma once

#include <cstdint>
#include <string>

extern bool backgroundLoaded;      // a picture is loaded and drawBackground draws it
extern uint16_t backgroundHandle;  // the driver's handle of its block; 0 when none

// Loads a background file into one extended-memory block, replacing (freeing) any loaded
// one. Returns 0 on success, else the code backgroundErrorText explains: 1 no driver,
// 2 cannot open, 3 not a usable header (signature, a width of 1..1,024, a height, plane
// widths that match the width), 4 a header cut short, 5 no block, 6 no heap for the
// transfer buffer, 7 a failed copy into the block, 8 the rows cut short, 9 a missing or
// wrong size check at the end; or the code of freeing the earlier picture. A failed load
// leaves nothing loaded and no block held; an operating-system read error frees the block
// and ends the program as run-time error 100.
uint8_t loadBackground(const std::string& name);
// Frees the block and forgets the picture. Returns 0, or 10 when the driver refused (the
// picture is forgotten all the same), 11 when nothing was loaded, 12 when loaded with no
// handle.
uint8_t freeBackground();
// Copies the picture, repeated without end in both directions, into rows 0 .. clip bottom
// of the draw page for the view whose top-left pixel is world (x, y); a failed copy leaves
// its row as it was. Nothing when no picture is loaded.
void drawBackground(int16_t x, int16_t y);
// Loads the colour range (first .. last) of the background last loaded into the DAC from
// its palette; nothing when the last colour lies below the first.
void setBackgroundPalette();
// The message for a result code 1..12; false (text unchanged) for a code not in the table.
bool backgroundErrorText(uint8_t code, std::string& text);
