// The level file "game.lvl": fixed-size records, one per level, and the current level. The
// game, the editor and the data tools include it.
#pragma once

#include <cstdint>

// A level holds at most 250 placed objects, in 251 slots: the last one stays free.
constexpr int kMaxObjects = 250;
constexpr int kObjectSlots = kMaxObjects + 1;

#pragma pack(push, 1)
struct PlacedObject {
    uint8_t phase;
    uint8_t counter;
    int16_t x;
    int16_t y;
    uint8_t kind;
    uint16_t image;
};
struct LevelRecord {
    uint8_t reserved;
    uint16_t objectCount;
    PlacedObject objects[kObjectSlots];
    int16_t startX, startY;
    int16_t finishX, finishY;
    uint8_t backColour;
    int16_t boundLeft, boundTop, boundRight, boundBottom;
};
#pragma pack(pop)
static_assert(sizeof(PlacedObject) == 9, "PlacedObject is 9 bytes in the file");
static_assert(sizeof(LevelRecord) == 2279, "LevelRecord is 2,279 bytes in the file");

extern LevelRecord currentLevel;
extern uint8_t levelNumber;
extern uint8_t levelBackColour;

// What the program runs as: the game only reads the level file, the editor also writes it.
enum class RunMode : uint8_t { game, editor };

void setDefaultLevel(LevelRecord& r);
// Reads record n into currentLevel (the default record when the file does not hold it).
// Fails when the file cannot be opened, or when it is absent and mode is the game (which
// never creates it).
bool readLevel(uint8_t n, RunMode mode);
// True when the level file now holds the current record as record n; on false the file
// is as it was. Fails when the current record is not the one the last readLevel found in
// the file (it could not be read), or when the file is no longer the one that was read or
// saved last; a level file that has gone is written anew.
bool saveLevel(uint8_t n);
// The editor's claim on the level file for its whole run: false when another program is
// editing it.
bool holdLevelFile();
// Whether the level file holds records past the last level a byte can number (255).
bool levelFileTooLong();
