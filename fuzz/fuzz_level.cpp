// A level file from outside, read as level 0 and played for a few hundred world updates
// with keys taken from the input, over the shipped images.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "game/world_tick.h"
#include "input/keyboard.h"
#include "machine/pc.h"

#ifndef SOURCE_DIR
#define SOURCE_DIR "."
#endif

static void loadShippedImages() {
    for (const char* f : kGameImageFiles) {
        std::string from = std::string(SOURCE_DIR) + "/data/" + f;
        FILE* in = std::fopen(from.c_str(), "rb");
        if (!in) continue;
        std::vector<uint8_t> bytes;
        int c;
        while ((c = std::fgetc(in)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(in);
        fuzzWriteFile(f, bytes.data(), bytes.size());
    }
    for (const char* f : kGameImageFiles)
        if (loadImageFile(f) != 0) break;
    findImagesByName();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterScratchDir();
    static bool started = false;
    if (!started) {
        started = true;
        fuzzStartLibrary();
        loadShippedImages();
    }
    // The first record's worth of bytes is the level file; what follows are the keys.
    size_t levelBytes = size < sizeof(LevelRecord) ? size : sizeof(LevelRecord);
    if (!fuzzWriteFile("game.lvl", data, levelBytes)) return 0;
    if (!readLevel(0, RunMode::game)) return 0;
    clearRunTimeTables();
    scrollX = int16_t(currentLevel.startX - 160);
    scrollY = int16_t(currentLevel.startY - 100);
    heroX = 160;
    heroY = 100;
    heroImage = heroImages[0];
    standingOn = -1;
    jumping = hitActive = levelDone = false;
    std::memset(KeyStateTable, 0, sizeof KeyStateTable);
    const uint8_t* keys = data + levelBytes;
    size_t keyCount = size - levelBytes;
    for (int update = 0; update < 300; update++) {
        uint8_t k = keyCount ? keys[update % keyCount] : 0;
        KeyStateTable[kKeyUp] = k & 1;
        KeyStateTable[kKeyLeft] = (k >> 1) & 1;
        KeyStateTable[kKeyRight] = (k >> 2) & 1;
        // The standard tick count the jump and the ice men read: one per update.
        pokew(0x0040, 0x006C, uint16_t(peekw(0x0040, 0x006C) + 1));
        worldTick();
    }
    return 0;
}
