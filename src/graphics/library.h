// Graphics library core: start-up and shutdown, the unchained 256-colour modes (320x240 and
// 320x200), video pages, the VGA's plane and raster registers, clip limits, colours and the
// DAC palette. What the other subsystems use; the library's own state is in internal.h.
#pragma once

#include <cstdint>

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
