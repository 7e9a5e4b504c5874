// The level file "game.lvl": one 2,279-byte record per level, record n being level n.
// The game reads it; the editor reads it and saves through the temporary copy "game.old".
#include "game/level.h"

#include <cstring>

#include "platform/pc.h"

LevelRecord currentLevel;
uint8_t levelNumber = 0;
uint8_t levelBackColour = 8;
bool levelFileCreated = false;

namespace {

const char* const kLevelFile = "game.lvl";
const char* const kTempFile = "game.old";
constexpr int32_t kRecordBytes = int32_t(sizeof(LevelRecord));

// A record is used only when its object count is one the tables can hold; its free slots
// are cleared, because every scan of the world finds kind 0 with nothing to do in them.
bool acceptRecord(LevelRecord& r) {
    if (r.objectCount > kMaxObjects) return false;
    std::memset(&r.objects[r.objectCount], 0,
                sizeof(PlacedObject) * (kObjectSlots - size_t(r.objectCount)));
    return true;
}

// Writes a whole buffer; false on an error or a short write.
bool writeAll(int handle, const void* data, uint32_t bytes) {
    return dosWrite(handle, data, bytes) == int32_t(bytes);
}

}  // namespace

void setDefaultLevel(LevelRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.startX = 160;
    r.startY = 0;
    r.finishX = 50;
    r.finishY = 0;
    r.backColour = 8;
    r.boundLeft = -200;
    r.boundTop = -200;
    r.boundRight = 200;
    r.boundBottom = 200;
}

bool readLevel(uint8_t n, RunMode mode) {
    levelFileCreated = false;
    int h = dosOpen(kLevelFile, true);
    if (h < 0) {
        // Only an absent file is created; one that exists but cannot be opened is left alone.
        if (dosFileExists(kLevelFile)) return false;
        h = dosCreate(kLevelFile);
        if (h < 0) return false;
        levelFileCreated = true;
        if (mode == RunMode::game) {
            dosClose(h);
            return false;
        }
    }
    LevelRecord record;
    bool good = dosSeek(h, int32_t(n) * kRecordBytes) >= 0 &&
                dosRead(h, &record, kRecordBytes) == kRecordBytes && acceptRecord(record);
    if (good)
        currentLevel = record;
    else
        setDefaultLevel(currentLevel);
    dosClose(h);
    levelBackColour = currentLevel.backColour;
    return true;
}

void saveLevel(uint8_t n) {
    int oldFile = dosOpen(kLevelFile, true);
    if (oldFile < 0) return;
    int newFile = dosCreate(kTempFile);
    if (newFile < 0) {
        dosClose(oldFile);
        return;
    }
    bool ok = true;
    LevelRecord record;
    // Records before n. A level the file does not hold in full reads as the default
    // record, so that is what stands in for it here; record n then lands at its place.
    for (int i = 0; i < n && ok; ++i) {
        int32_t got = dosRead(oldFile, &record, kRecordBytes);
        if (got < 0) {
            ok = false;
        } else {
            if (got != kRecordBytes) setDefaultLevel(record);
            ok = writeAll(newFile, &record, kRecordBytes);
        }
    }
    // Record n: the old one is dropped (there is none when n is the record count).
    if (ok && dosRead(oldFile, &record, kRecordBytes) < 0) ok = false;
    if (ok) ok = writeAll(newFile, &currentLevel, kRecordBytes);
    // The rest of the file, byte for byte; an incomplete last record is kept as it is.
    while (ok) {
        int32_t got = dosRead(oldFile, &record, kRecordBytes);
        if (got < 0) ok = false;
        if (got <= 0) break;
        ok = writeAll(newFile, &record, uint32_t(got));
        if (got < kRecordBytes) break;
    }
    if (ok) ok = dosFlush(newFile);
    bool closedNew = dosClose(newFile);
    bool closedOld = dosClose(oldFile);
    ok = ok && closedNew && closedOld;
    // The copy replaces the level file in one step, so some complete level file exists at
    // every moment; a failed save leaves the old file as it was and no copy behind.
    if (!ok || !dosRename(kTempFile, kLevelFile)) dosDelete(kTempFile);
}

void deleteLevelFile() { dosDelete(kLevelFile); }
