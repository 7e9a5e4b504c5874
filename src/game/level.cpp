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
// Levels are numbered by a byte: no record past 255 is ever read or written, and a save
// copies no more of the file than that.
constexpr int32_t kReachableBytes = 256 * kRecordBytes;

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
// was opened (and no further than the last reachable record), so no save copies more than
// the file held. A level file that is not there reads as an empty one.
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

// Once the editor has read the level file: the file it last read or saved, as it was then,
// and whether the record on its screen came from it. A save replaces only that file,
// unchanged since (or writes it anew when it has gone); a record that could not be read is
// never written over it.
bool levelFileKnown = false;
DosFileStamp levelFileSeen;
bool levelRead = true;

// "game.bak" becomes the level file as it is now, whole, records past the reachable ones
// too: a second name of the file where the disk allows it, so nothing is copied. It is
// made under the temporary copy's name and takes the backup's place in one step, so a link
// in the backup's place is replaced, never written through.
bool keepBackup() {
    dosDelete(kTempFile);
    if (!dosLinkOrCopy(kLevelFile, kTempFile)) return false;
    if (dosRename(kTempFile, kBackupFile)) return true;
    dosDelete(kTempFile);
    return false;
}

// The temporary copy, made as a new file. A copy left by a save cut short goes first;
// anything else by that name (a folder, a link to nothing) is not the save's own, and stays.
int createCopy() {
    const int h = dosCreateNew(kTempFile);
    if (h >= 0 || !dosDelete(kTempFile)) return h;
    return dosCreateNew(kTempFile);
}

// Copies the records of the old file into the new one with the current record as record
// n. A level the file does not hold in full reads as the default record, so that is what
// stands in for it; the rest is copied byte for byte, an incomplete last record as it is.
bool copyWithCurrent(LevelFileReader& old, int newFile, uint8_t n) {
    LevelRecord record;
    for (int i = 0; i < n; ++i) {
        const int32_t got = old.read(&record);
        if (got < 0) return false;
        if (got != kRecordBytes) setDefaultLevel(record);
        if (!writeAll(newFile, &record, kRecordBytes)) return false;
    }
    // Record n: the old one is dropped (there is none when n is the record count).
    if (old.read(&record) < 0 || !writeAll(newFile, &currentLevel, kRecordBytes)) return false;
    for (;;) {
        const int32_t got = old.read(&record);
        if (got <= 0) return got == 0;
        if (!writeAll(newFile, &record, uint32_t(got))) return false;
    }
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
    // The level file is only ever read here; only the editor creates it when it is absent,
    // as a new file: a link in its place is not followed.
    const bool editor = mode == RunMode::editor;
    int h = dosOpen(kLevelFile, false);
    if (h < 0 && editor && !dosFileExists(kLevelFile)) h = dosCreateNew(kLevelFile);
    if (h < 0) {
        if (editor) levelRead = false;
        return false;
    }
    // Only as far as the file was long when it was opened: a file that grows meanwhile
    // gives no more than its records of that moment.
    const int32_t size = dosFileSize(h);
    const int32_t at = int32_t(n) * kRecordBytes;
    LevelRecord record;
    const bool held = size >= at + kRecordBytes;
    const bool got =
        held && dosSeek(h, at) >= 0 && dosRead(h, &record, kRecordBytes) == kRecordBytes;
    if (got && acceptRecord(record))
        currentLevel = record;
    else
        setDefaultLevel(currentLevel);
    if (editor) {
        // A record the file holds but that did not come is not the level: it is never saved.
        levelRead = got || !held;
        levelFileSeen = dosFileStamp(h);
        levelFileKnown = true;
    }
    dosClose(h);
    levelBackColour = currentLevel.backColour;
    return true;
}

bool holdLevelFile() { return dosHoldFile(kLevelFile); }

bool levelFileTooLong() {
    const int h = dosOpen(kLevelFile, false);
    if (h < 0) return false;
    const bool longer = dosFileSize(h) > kReachableBytes;
    dosClose(h);
    return longer;
}

bool saveLevel(uint8_t n) {
    if (!levelRead) return false;
    // The file read, or none when it has gone since: then it is written anew, as the
    // editor's start makes it when it is missing.
    const int oldFile = dosOpen(kLevelFile, true);
    if (oldFile < 0 && (!levelFileKnown || dosFileExists(kLevelFile))) return false;
    const DosFileStamp before = oldFile < 0 ? DosFileStamp{} : dosFileStamp(oldFile);
    if (levelFileKnown && before.exists && before != levelFileSeen) {
        dosClose(oldFile);
        return false;
    }
    const bool backedUp = !backupDue || !before.exists || keepBackup();
    const int newFile = backedUp ? createCopy() : -1;
    if (newFile < 0) {
        if (oldFile >= 0) dosClose(oldFile);
        return false;
    }
    const int32_t size = oldFile < 0 ? 0 : dosFileSize(oldFile);
    LevelFileReader old{oldFile, size < kReachableBytes ? size : kReachableBytes};
    bool ok = size >= 0 && copyWithCurrent(old, newFile, n) && dosFlush(newFile);
    const DosFileStamp written = dosFileStamp(newFile);
    ok = dosClose(newFile) && ok;
    if (oldFile >= 0) ok = dosClose(oldFile) && ok;
    // The copy replaces the level file in one step, so some complete level file exists at
    // every moment, and only while the file there is still the one that was read.
    ok = ok && dosNameStamp(kLevelFile) == before && dosRename(kTempFile, kLevelFile);
    if (!ok) {
        dosDelete(kTempFile);
        return false;
    }
    backupDue = false;
    levelFileSeen = written;
    return true;
}
