// The level file: reading records, the default record, saving through the temporary copy,
// and the change to the next level.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "game/game_loop.h"
#include "game_fixture.h"

using namespace gametest;
namespace fs = std::filesystem;

namespace {

class LevelFileTest : public GameTest {};

// The tests treat the file as bare records without a header, so record n starts at byte n * kRec.
constexpr size_t kRec = sizeof(LevelRecord);

// The game only reads: a missing file, or a link to one, is a failure that creates nothing.
TEST_F(LevelFileTest, MissingFileInGameModeFailsAndCreatesNothing) {
    // A recognisable record is put in place first, so that a failed read which still touched
    // currentLevel would show.
    currentLevel = sampleRecord(5);
    EXPECT_FALSE(readLevel(0, RunMode::game));
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(5)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("game.lvl"))));
    // The link's target lies in a directory that does not exist. Opening it in a mode that creates
    // files, or making the directory first, would leave traces that the checks below look for.
    fs::create_symlink("levels/mine.lvl", path("game.lvl"));
    EXPECT_FALSE(readLevel(0, RunMode::game));
    EXPECT_TRUE(fs::is_symlink(path("game.lvl")));
    EXPECT_FALSE(fs::exists(path("levels")));
}

TEST_F(LevelFileTest, MissingFileInEditorModeGivesDefaultAndSavesOneRecord) {
    currentLevel = sampleRecord(5);
    ASSERT_TRUE(readLevel(0, RunMode::editor));
    EXPECT_TRUE(sameRecord(currentLevel, defaultRecord()));
    EXPECT_EQ(levelBackColour, 8);
    // This save depends on the editor read before it: with no level file and no such read,
    // FailedSaveLeavesTheFileUnchanged expects saveLevel(0) to fail.
    EXPECT_TRUE(saveLevel(0));
    EXPECT_EQ(readFile(path("game.lvl")), recordBytes(defaultRecord()));
    EXPECT_FALSE(fs::exists(path("game.old")));
}

TEST_F(LevelFileTest, DefaultRecordFields) {
    const LevelRecord r = defaultRecord();
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.objectCount, 0);
    EXPECT_EQ(r.startX, 160);
    EXPECT_EQ(r.startY, 0);
    EXPECT_EQ(r.finishX, 50);
    EXPECT_EQ(r.finishY, 0);
    EXPECT_EQ(r.backColour, 8);
    EXPECT_EQ(r.boundLeft, -200);
    EXPECT_EQ(r.boundTop, -200);
    EXPECT_EQ(r.boundRight, 200);
    EXPECT_EQ(r.boundBottom, 200);
}

TEST_F(LevelFileTest, ReadsRecordsAndDefaultsBeyondTheEnd) {
    writeFile(path("game.lvl"), fileOfRecords({sampleRecord(1), sampleRecord(2), sampleRecord(3)}));
    for (RunMode mode : {RunMode::game, RunMode::editor}) {
        ASSERT_TRUE(readLevel(1, mode));
        EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(2)));
        EXPECT_EQ(levelBackColour, 22);
        // With three records in the file, index 3 is the first one past the end; 7 and 200 lie
        // further out and must behave the same.
        for (uint8_t n : {3, 7, 200}) {
            // Replaces what the previous pass left, so the default found afterwards must come from
            // this read.
            currentLevel = sampleRecord(9);
            ASSERT_TRUE(readLevel(n, mode)) << int(n);
            EXPECT_TRUE(sameRecord(currentLevel, defaultRecord())) << int(n);
            EXPECT_EQ(levelBackColour, 8);
        }
    }
    // Reading past the end must not lengthen the file, in editor mode either.
    EXPECT_EQ(fs::file_size(path("game.lvl")), 3 * kRec);
}

TEST_F(LevelFileTest, IncompleteLastRecordReadsAsDefault) {
    auto bytes = fileOfRecords({sampleRecord(1), sampleRecord(2)});
    const auto third = recordBytes(sampleRecord(3));
    // The file is now 2 * kRec + 1000 bytes long: record 2 starts inside it but does not end
    // there.
    bytes.insert(bytes.end(), third.begin(), third.begin() + 1000);
    writeFile(path("game.lvl"), bytes);
    ASSERT_TRUE(readLevel(2, RunMode::game));
    EXPECT_TRUE(sameRecord(currentLevel, defaultRecord()));
    // The cut-off tail must not spoil the complete records before it.
    ASSERT_TRUE(readLevel(1, RunMode::game));
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(2)));
}

TEST_F(LevelFileTest, UntrustedRecordsAreNotUsed) {
    LevelRecord tooMany = sampleRecord(1);
    // A count of 251 costs the whole record: the read gives the default record instead of lowering
    // the count and keeping the rest.
    tooMany.objectCount = 251;
    LevelRecord dirty = sampleRecord(2, 2);
    dirty.objects[2] = placed(5, 5, kEnemy, 7);  // a free slot that is not zero
    dirty.objects[250] = placed(9, 9, kFist, 3);
    writeFile(path("game.lvl"), fileOfRecords({tooMany, dirty}));
    ASSERT_TRUE(readLevel(0, RunMode::game));
    EXPECT_TRUE(sameRecord(currentLevel, defaultRecord()));
    ASSERT_TRUE(readLevel(1, RunMode::game));
    EXPECT_EQ(currentLevel.objectCount, 2);
    // The expected record never had objects put in slots 2 and 250, so the read has to clear what
    // lies beyond objectCount while keeping the two objects in use.
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(2, 2)));
}

// A directory, a FIFO or a device in place of the file cannot be opened: the read fails
// at once (nothing blocks, nothing endless is read) and leaves everything as it was.
TEST_F(LevelFileTest, ExistingFileThatCannotBeOpenedIsLeftAlone) {
    currentLevel = sampleRecord(4);
    // The setups are stored as functions because all three use the same path; each one runs only
    // after the previous entry has been removed.
    const std::vector<std::pair<const char*, std::function<void()>>> places = {
        {"directory", [&] { fs::create_directory(path("game.lvl")); }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(path("game.lvl").c_str(), 0644), 0); }},
        {"device", [&] { fs::create_symlink("/dev/zero", path("game.lvl")); }},
    };
    for (const auto& [what, make] : places) {
        SCOPED_TRACE(what);
        make();
        // symlink_status looks at the link itself, so in the device case the later comparison
        // shows that the link was not replaced by a regular file.
        const auto kind = fs::symlink_status(path("game.lvl")).type();
        for (RunMode mode : {RunMode::game, RunMode::editor}) {
            // Editor mode fails here too. Its fallback to the default record is for a missing
            // file, not for one that exists but cannot be opened.
            EXPECT_FALSE(readLevel(0, mode));
            EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(4)));
            EXPECT_FALSE(saveLevel(0));
            EXPECT_EQ(fs::symlink_status(path("game.lvl")).type(), kind);
            EXPECT_FALSE(fs::exists(path("game.old")));
        }
        fs::remove(path("game.lvl"));
    }
}

// Saving at the record count appends; saving inside replaces exactly one record's bytes.
TEST_F(LevelFileTest, SaveRoundTripsOnFilesOfZeroThreeAndElevenRecords) {
    // For count 0 the file exists but is empty, which differs from a missing file: the save must
    // append to it.
    for (int count : {0, 3, 11}) {
        std::vector<LevelRecord> records;
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            records.push_back(sampleRecord(i + 1, uint16_t(i % 5)));
            const auto b = recordBytes(records.back());
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        std::vector<int> places = {count};
        // For 3 records this gives 3, 1, 0 and 2: the append position, then a middle, the first
        // and the last record. The remainder keeps the second index inside the file even for a
        // count of 1.
        if (count > 0) places = {count, 1 % count, 0, count - 1};
        for (int n : places) {
            // Each save starts again from the same bytes, so expected can be built from them
            // without the effects of earlier saves.
            writeFile(path("game.lvl"), bytes);
            currentLevel = sampleRecord(100 + n, 7);
            saveLevel(uint8_t(n));
            const auto saved = readFile(path("game.lvl"));
            EXPECT_FALSE(fs::exists(path("game.old")));
            std::vector<uint8_t> expected = bytes;
            const auto mine = recordBytes(currentLevel);
            // With 3 records, n = 3 makes the file 4 * kRec long, while n = 1 changes only bytes
            // kRec to 2 * kRec - 1 and keeps the length.
            if (size_t(n) == size_t(count))
                expected.insert(expected.end(), mine.begin(), mine.end());
            else
                std::copy(mine.begin(), mine.end(), expected.begin() + long(n * kRec));
            EXPECT_EQ(saved, expected) << "count " << count << " n " << n;
            // And the game reads back what was saved.
            LevelRecord kept = currentLevel;
            // Wipes the saved record from memory, so that the match below can only come from the
            // file.
            setDefaultLevel(currentLevel);
            ASSERT_TRUE(readLevel(uint8_t(n), RunMode::game));
            EXPECT_TRUE(sameRecord(currentLevel, kept));
        }
    }
}

TEST_F(LevelFileTest, SaveKeepsAnIncompleteTailByteForByte) {
    auto bytes = fileOfRecords({sampleRecord(1), sampleRecord(2)});
    // The 77 bytes run from 0 to 228 in steps of 3, so a shifted or zeroed tail would not compare
    // equal.
    for (int i = 0; i < 77; ++i) bytes.push_back(uint8_t(i * 3));
    writeFile(path("game.lvl"), bytes);
    currentLevel = sampleRecord(50);
    saveLevel(0);
    auto expected = bytes;
    const auto mine = recordBytes(currentLevel);
    std::copy(mine.begin(), mine.end(), expected.begin());
    EXPECT_EQ(readFile(path("game.lvl")), expected);
}

TEST_F(LevelFileTest, SaveBeyondTheEndPadsWithDefaultRecords) {
    writeFile(path("game.lvl"), fileOfRecords({sampleRecord(1)}));
    currentLevel = sampleRecord(8);
    // The file holds one record, so saving at index 3 first has to fill indexes 1 and 2.
    saveLevel(3);
    EXPECT_EQ(readFile(path("game.lvl")),
              fileOfRecords({sampleRecord(1), defaultRecord(), defaultRecord(), sampleRecord(8)}));
}

// The run's first save that goes through keeps the file as the run found it; later saves
// of the same run leave that copy alone.
TEST_F(LevelFileTest, FirstSaveOfARunKeepsTheFileAsFoundInGameBak) {
    const auto found = fileOfRecords({sampleRecord(1), sampleRecord(2)});
    writeFile(path("game.lvl"), found);
    writeFile(path("game.bak"), {1, 2, 3});  // the last run's copy
    // A directory holds the name of the temporary copy, so the copy cannot be created and the save
    // fails.
    fs::create_directory(path("game.old"));  // the first try fails: nothing is kept yet
    currentLevel = sampleRecord(30);
    EXPECT_FALSE(saveLevel(0));
    EXPECT_EQ(readFile(path("game.lvl")), found);
    fs::remove(path("game.old"));
    EXPECT_TRUE(saveLevel(0));
    EXPECT_EQ(readFile(path("game.bak")), found);
    currentLevel = sampleRecord(31);
    EXPECT_TRUE(saveLevel(1));
    // A copy taken again at the second save would hold records 30 and 2 instead of 1 and 2.
    EXPECT_EQ(readFile(path("game.bak")), found);
    EXPECT_EQ(readFile(path("game.lvl")), fileOfRecords({sampleRecord(30), sampleRecord(31)}));
}

TEST_F(LevelFileTest, FailedSaveLeavesTheFileUnchanged) {
    const auto bytes = fileOfRecords({sampleRecord(1), sampleRecord(2), sampleRecord(3)});
    currentLevel = sampleRecord(60);
    // The temporary copy cannot be created.
    writeFile(path("game.lvl"), bytes);
    fs::create_directory(path("game.old"));
    EXPECT_FALSE(saveLevel(1));
    EXPECT_EQ(readFile(path("game.lvl")), bytes);
    fs::remove(path("game.old"));
    // A device in its place is not written to, and not removed: it is not the save's own.
    fs::create_symlink("/dev/full", path("game.old"));
    // Writes to /dev/full fail for lack of space, so even a save that opened it could not complete
    // its copy.
    EXPECT_FALSE(saveLevel(1));
    EXPECT_EQ(readFile(path("game.lvl")), bytes);
    EXPECT_TRUE(fs::is_symlink(path("game.old")));
    fs::remove(path("game.old"));
    // No level file: nothing is created.
    fs::remove(path("game.lvl"));
    EXPECT_FALSE(saveLevel(0));
    EXPECT_FALSE(fs::exists(path("game.lvl")));
    EXPECT_FALSE(fs::exists(path("game.old")));
}

TEST_F(LevelFileTest, AdvanceLevelWrapsAndStartsClean) {
    writeFile(path("game.lvl"), fileOfRecords({sampleRecord(1), sampleRecord(2)}));
    // The level number is at its highest value, so the step to the next level gives 0, not 256.
    levelNumber = 255;
    backPage = 1;
    score = 1234;
    heroX = 17;
    missileCount = 3;
    missiles[0].state = kFallingBomb;
    effectCount = 2;
    effects[1].kind = kFlame;
    busRideCount = 1;
    busRides[0].object = 4;
    // Nothing happens while the level is not done.
    advanceLevel();
    EXPECT_EQ(levelNumber, 255);
    EXPECT_EQ(heroX, 17);
    levelDone = true;
    advanceLevel();
    EXPECT_EQ(levelNumber, 0);
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(1)));
    EXPECT_EQ(backPage, 0);
    // World position is scroll plus screen position: scrollX + 160 gives startX again, and -100 +
    // 100 puts the hero at world y 0.
    EXPECT_EQ(scrollX, sampleRecord(1).startX - 160);
    EXPECT_EQ(scrollY, -100);
    EXPECT_EQ(heroX, 160);
    EXPECT_EQ(heroY, 100);
    EXPECT_FALSE(levelDone);
    EXPECT_EQ(score, 1234);
    EXPECT_EQ(missileCount, 0);
    // The slots themselves are cleared along with the counts, so nothing stale remains when a slot
    // is used again.
    EXPECT_EQ(missiles[0].state, 0);
    EXPECT_EQ(effectCount, 0);
    EXPECT_EQ(effects[1].kind, 0);
    EXPECT_EQ(busRideCount, 0);
    EXPECT_EQ(busRides[0].object, 0);
    // The previous change cleared levelDone, so it must be set again or the next call does
    // nothing.
    levelDone = true;
    advanceLevel();
    EXPECT_EQ(levelNumber, 1);
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(2)));
}

TEST_F(LevelFileTest, AdvanceLevelKeepsTheRecordWhenTheReadFails) {
    currentLevel = sampleRecord(3);
    levelNumber = 4;
    levelDone = true;
    advanceLevel();  // no level file at all
    // A failed read does not stop the change: the number still goes from 4 to 5, the hero is
    // placed at the start and levelDone is cleared, but the old record stays in play.
    EXPECT_EQ(levelNumber, 5);
    EXPECT_TRUE(sameRecord(currentLevel, sampleRecord(3)));
    EXPECT_EQ(heroX, 160);
    EXPECT_FALSE(levelDone);
}

}  // namespace
