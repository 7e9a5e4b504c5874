// Graphics library core: start-up and shutdown, the unchained 256-colour modes (320x240 and
// 320x200), video pages, the VGA's plane and raster registers, clip limits, colours and the
// DAC palette. What the other subsystems use; the library's own state is in internal.h.
// While the library is disabled (start-up failed, or after shutdown) the mode, page and
// clearing routines do nothing.
#pragma once

#include <cstdint>

// Start-up: reserves the font and palette buffers and unpacks the built-in font. With less
// than 30,000 bytes of heap ("Not enough memory to load graphic.") or a damaged font
// ("Wrong program code. Cannot initializate graphic font.") it prints the message and
// leaves the library disabled; the only two messages the library prints.
void graphicsInit();
// Frees the work buffer and the font and palette buffers, returns to text mode 3 when a
// graphics mode is on, restores the saved text screen and disables the library. Does
// nothing when the library is already disabled.
void graphicsShutdown();
// Keeps a copy of the colour text screen and the cursor word (0040:0050) in a heap block;
// does nothing when a copy is already kept or the heap cannot give 5,000 bytes.
void saveTextScreen();
// Puts the kept text screen and cursor back and frees the copy; nothing when none is kept.
void restoreTextScreen();
// The BIOS mode set (INT 10h function 0): 3 text, 0x13 chained 320x200.
void setBiosMode(uint8_t mode);

// Enters the unchained 320x240 mode (480 scan lines, each row shown twice): black DAC, all
// video memory cleared to 0, pages of 19,200 bytes, the 17 base colours, clip 319 x 239.
void enterMode240();
// Enters the unchained 320x200 mode: the same as enterMode240 at 70 Hz, clip 319 x 199.
void enterMode200();
// Waits until the retrace bit of input status 1 is set (at once during a retrace), then
// sets the CRTC start address to page (0..3); the VGA takes it at the next retrace.
void showPage(uint8_t page);
// Makes page the one that drawing writes to (getDrawSegment follows it).
void selectDrawPage(uint8_t page);
// Fills all 64 KB of each of the four planes with colour.
void clearVideoMemory(uint8_t colour);
// Fills page 0..3 with colour in all planes (page 3 up to the end of the 64 KB window);
// a page number of 4 or more clears nothing.
void clearPage(uint8_t page, uint8_t colour);
// Copies the draw page's rows 0 .. clip bottom - 1 onto page through the VGA latches, four
// pixels per byte moved.
void copyDrawPageTo(uint8_t page);

// The sequencer's map mask: the planes (bits 0-3) that display-memory writes reach.
void setPlaneMask(uint8_t mask);
// Map mask of one plane 0..3; any larger number selects all four.
void selectPlane(uint8_t plane);
// The graphics controller's read map: the plane that display-memory reads return.
void setReadPlane(uint8_t plane);
// The graphics controller's mode register: read mode 0..1 and write mode 0..3.
void setWriteMode(uint8_t readMode, uint8_t writeMode);
// The graphics controller's data rotate register (bits 3-4: 0 replace, 8 AND, 16 OR, 24 XOR).
void setRasterOp(uint8_t value);

// Loads count DAC registers from colour first on from table (3 bytes a colour, entry 0 for
// colour first), through the BIOS; a range past colour 255 is cut there.
void setDacBlock(uint8_t first, uint8_t count, const uint8_t* table);
// The same, for a table of all 256 colours indexed by colour number: entry first on.
void setPaletteRange(uint8_t first, uint16_t count, const uint8_t* table);
// Sets colours 0..254 to black; only in a graphics mode, with the library enabled.
void blackenPalette();
// Sets colours 17..255 to the library's ramp: red to yellow, green, cyan and blue, then 13
// greys from light to dark.
void buildColourRamp();
// Loads the colours of the image files' merged range (paletteRange) from loadedPalette.
void applyFilePalette();

// The clip limits for drawing: the largest x and the largest y drawn; largestY is also the
// last row copyDrawPageTo copies up to.
void setClip(int16_t largestX, int16_t largestY);
int16_t getClipRight();   // the largest x drawn
int16_t getClipBottom();  // the largest y drawn
// The ink (the colour of lines, pixels and text) and the paper (the text's background,
// where text has one); the colour pair holds ink in its low byte, paper in its high byte.
void setInk(uint8_t colour);
void setPaper(uint8_t colour);
uint16_t getColourPair();
void setColourPair(uint16_t v);
// The colour an image's pixels are left out at when drawn; 255 (the default) means each
// image's own top-left pixel colour.
void setTransparentKey(uint8_t colour);
uint8_t getTransparentKey();
uint8_t getGraphicsActive();  // 0 text mode, 1 the 320x240 mode, 255 the 320x200 mode
uint8_t getDrawPage();        // the page drawing writes to
uint8_t getShownPage();       // the page last handed to showPage
uint16_t getDrawSegment();    // the real-mode segment of the draw page: 0xA000 + page * 1200
