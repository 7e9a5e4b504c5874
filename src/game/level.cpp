// The level file "game.lvl": one 2,279-byte record per level, record n being level n.
// The game reads it; the editor reads it and saves through the temporary copy "game.old",
// keeping the file as it found it as "game.bak" before its first save of a run.
#include "game/level.h"

#include <cstring>

#include "machine/pc.h"

LevelRecord currentLevel;
uint8_t levelNumber = 0;
uint8_t levelBackColour = 8;

namespace {

const char* const kLevelFile = "game.lvl";
const char* const kTempFile = "game.old";
const char* const kBackupFile = "game.bak";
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

// The level file being saved, read record by record no further than it was long when it
// was opened, so no save copies more than the file held.
struct LevelFileReader {
    int handle;
    int32_t left;  // bytes still to read; -1 when the size is unknown
    // Up to one record: the bytes read, 0 at the end, -1 on an error.
    int32_t read(LevelRecord* r) {
        const int32_t want = left < kRecordBytes ? left : kRecordBytes;
        if (want <= 0) return 0;
        const int32_t got = dosRead(handle, r, uint32_t(want));
        if (got > 0) left -= got;
        return got == 0 ? -1 : got;  // the file is shorter than it was: it changed meanwhile
    }
};

// The first save of a run keeps the level file as the run found it.
bool backupDue = true;

// Copies the whole level file to "game.bak" (replacing the last run's copy) and goes back
// to its start. A backup that cannot be made whole stops the save.
bool keepBackup(LevelFileReader& old) {
    const int32_t size = old.left;
    int bak = dosCreate(kBackupFile);
    if (bak < 0) return false;
    LevelRecord record;
    bool ok = true;
    for (int32_t got; ok && (got = old.read(&record)) != 0;)
        ok = got > 0 && writeAll(bak, &record, uint32_t(got));
    ok = ok && dosFlush(bak);
    ok = dosClose(bak) && ok;
    if (!ok) dosDelete(kBackupFile);
    old.left = size;
    return ok && dosSeek(old.handle, 0) == 0;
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
    // The game only ever reads the level file; only the editor creates it when it is absent.
    const bool editor = mode == RunMode::editor;
    int h = dosOpen(kLevelFile, editor);
    if (h < 0) {
        if (!editor || dosFileExists(kLevelFile)) return false;
        h = dosCreate(kLevelFile);
        if (h < 0) return false;
    }
    // Only as far as the file was long when it was opened: a file that grows meanwhile
    // gives no more than its records of that moment.
    const int32_t size = dosFileSize(h);
    const int32_t at = int32_t(n) * kRecordBytes;
    LevelRecord record;
    bool good = size >= at + kRecordBytes && dosSeek(h, at) >= 0 &&
                dosRead(h, &record, kRecordBytes) == kRecordBytes && acceptRecord(record);
    if (good)
        currentLevel = record;
    else
        setDefaultLevel(currentLevel);
    dosClose(h);
    levelBackColour = currentLevel.backColour;
    return true;
}

bool saveLevel(uint8_t n) {
    int oldFile = dosOpen(kLevelFile, true);
    if (oldFile < 0) return false;
    int newFile = dosCreate(kTempFile);
    if (newFile < 0) {
        dosClose(oldFile);
        return false;
    }
    LevelFileReader old{oldFile, dosFileSize(oldFile)};
    bool ok = old.left >= 0 && (!backupDue || keepBackup(old));
    LevelRecord record;
    // Records before n. A level the file does not hold in full reads as the default
    // record, so that is what stands in for it here; record n then lands at its place.
    for (int i = 0; i < n && ok; ++i) {
        int32_t got = old.read(&record);
        if (got < 0) {
            ok = false;
        } else {
            if (got != kRecordBytes) setDefaultLevel(record);
            ok = writeAll(newFile, &record, kRecordBytes);
        }
    }
    // Record n: the old one is dropped (there is none when n is the record count).
    if (ok && old.read(&record) < 0) ok = false;
    if (ok) ok = writeAll(newFile, &currentLevel, kRecordBytes);
    // The rest of the file, byte for byte; an incomplete last record is kept as it is.
    while (ok) {
        int32_t got = old.read(&record);
        if (got < 0) ok = false;
        if (got <= 0) break;
        ok = writeAll(newFile, &record, uint32_t(got));
    }
    if (ok) ok = dosFlush(newFile);
    bool closedNew = dosClose(newFile);
    bool closedOld = dosClose(oldFile);
    ok = ok && closedNew && closedOld;
    // The copy replaces the level file in one step, so some complete level file exists at
    // every moment; a failed save leaves the old file as it was and no copy behind.
    ok = ok && dosRename(kTempFile, kLevelFile);
    if (!ok) dosDelete(kTempFile);
    if (ok) backupDue = false;
    return ok;
}
