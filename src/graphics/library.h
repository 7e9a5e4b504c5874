// Graphics library core: library state, start-up and shutdown, the unchained 256-colour
// modes (320x240 and 320x200), video pages, clip limits and the DAC palette.
#pragma once

#include <cstdint>

// Library state read by the other parts of the library.
extern bool libraryDisabled;
extern uint8_t graphicsActive;  // 0 none, 1 the 320x240 mode, 255 the 320x200 mode
extern int16_t clipRight, clipBottom;
extern int16_t copyLastRow;
extern uint16_t colourPair;     // low byte ink, high byte paper
extern uint8_t transparentKey;  // 255: each image's own top-left pixel
extern uint16_t pageSize;
extern uint8_t drawPage, shownPage;
extern uint16_t drawPageSegment;  // 0xA000 + drawPage * (pageSize / 16)
extern uint8_t* fontBuffer;       // expanded built-in font, null while none

void graphicsInit();
void graphicsShutdown();
void saveTextScreen();
void restoreTextScreen();
void setBiosMode(uint8_t mode);

void enterMode240();
void enterMode200();
void showPage(uint8_t page);
void selectDrawPage(uint8_t page);
void clearVideoMemory(uint8_t colour);
void clearPage(uint8_t page, uint8_t colour);
void copyDrawPageTo(uint8_t page);

void setPlaneMask(uint8_t mask);
void selectPlane(uint8_t plane);
void setReadPlane(uint8_t plane);
void setWriteMode(uint8_t readMode, uint8_t writeMode);
void setRasterOp(uint8_t value);

void setDacBlock(uint8_t first, uint8_t count, const uint8_t* table);
void setPaletteRange(uint8_t first, uint16_t count, const uint8_t* table);
void blackenPalette();
void buildColourRamp();
void applyFilePalette();

void setClip(int16_t largestX, int16_t largestY);
int16_t getClipRight();
int16_t getClipBottom();
void setInk(uint8_t colour);
void setPaper(uint8_t colour);
uint16_t getColourPair();
void setColourPair(uint16_t v);
void setTransparentKey(uint8_t colour);
uint8_t getTransparentKey();
uint8_t getGraphicsActive();
uint8_t getDrawPage();
uint8_t getShownPage();
uint16_t getDrawSegment();
