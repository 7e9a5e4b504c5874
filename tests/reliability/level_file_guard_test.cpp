// What else may become of the editor's level file while it runs: a file it may read but
// not write, a file it could not read at all, links in the places of its copies, the file
// removed, and a file longer than the 256 levels the program can reach. The editor shows
// what it read, never writes back what it did not read, touches nothing outside its folder,
// and each save copies no more than the levels it can reach.
#include <sys/stat.h>

#include <csignal>

#include "editor/editor_fixture.h"
#include "machine/os.h"
#include "machine/pc.h"
#include "os/posix/posix_os.h"
#include "reliability_fixture.h"

using namespace reliability;

namespace {

class LevelFileGuard : public ShippedDataTest {
protected:
    void SetUp() override {
        ShippedDataTest::SetUp();
        // The program's process notes here what it showed, whoever it runs as.
        ASSERT_EQ(chmod(notes.path().c_str(), 0777), 0);
    }
    // Level 0 of the file with the lamp that editorPlacingALamp places: the object count
    // one more, every other level as it was.
    void expectTheLampSaved(const Bytes& now) const {
        ASSERT_EQ(now.size(), original.size());
        EXPECT_EQ(recordOf(now, 0).objectCount, recordOf(original, 0).objectCount + 1);
        EXPECT_TRUE(std::equal(now.begin() + kRecord, now.end(), original.begin() + kRecord));
    }
    TempDir notes{"guard_notes"};
};

// Whether the level on the editor's screen is record 0 of the original file: 1 or 0,
// written to the notes by the program's process.
std::function<void()> noteWhetherLevel0IsShown(const fs::path& file, const LevelRecord& r) {
    return [file, r] {
        std::ofstream(file) << (std::memcmp(&currentLevel, &r, sizeof r) == 0 ? 1 : 0);
    };
}

// A level file the editor can read but not write, or not read at all, at its start.
struct ReadApart {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // in the directory, before the run
    std::function<void(const fs::path&)> atStart;  // in the run's first moment
    std::function<void(const fs::path&)> during;   // after the lamp is placed, before Esc
    bool shown;                                    // the editor shows level 0 as the file holds it
    bool saved;                                    // Esc saves level 0 with the lamp
};

void PrintTo(const ReadApart& c, std::ostream* os) { *os << c.name; }

class ReadAndWriteApart : public LevelFileGuard, public ::testing::WithParamInterface<ReadApart> {};

// The file and its folder belong to the unprivileged user, who may not write the file; the
// run gives up the superuser's rights, so the file's permissions hold.
void readOnlyFile(const fs::path& d) {
    ASSERT_EQ(chown(d.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown((d / "game.lvl").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((d / "game.lvl").c_str(), 0444), 0);
}

void asNobody(const fs::path& d) {
    if (!dropToNobody() || access((d / "game.lvl").c_str(), W_OK) == 0) _exit(77);
}

}  // namespace

TEST_P(ReadAndWriteApart, TheEditorShowsWhatItReadAndNeverWritesBackWhatItDidNot) {
    const ReadApart& c = GetParam();
    c.prepare(dir.path());
    const fs::path d = dir.path(), shown = notes / "shown.txt";
    std::vector<ScriptStep> script;
    if (c.atStart) script.push_back(call(0, [&] { c.atStart(d); }));
    script.push_back(call(1000, noteWhetherLevel0IsShown(shown, recordOf(original, 0))));
    clickAt(script, 1500, 140, 80);
    if (c.during) script.push_back(call(2000, [&] { c.during(d); }));
    holdEsc(script, 3000);
    RunResult r = runEditorIn(d, std::move(script));
    if (r.exitCode == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;

    std::ifstream in(shown);
    int wasShown = -1;
    in >> wasShown;
    if (c.shown) { EXPECT_EQ(wasShown, 1) << "level 0 of the file is on the screen"; }
    if (c.saved) {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        expectTheLampSaved(readBytes(dir / "game.lvl"));
    } else {
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(kCannotSave), std::string::npos) << r.output;
        EXPECT_EQ(readBytes(dir / "game.lvl"), original);
    }
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, ReadAndWriteApart,
    ::testing::Values(
        ReadApart{"ReadOnlyFile", readOnlyFile, asNobody, {}, true, false},
        // Once the file may be written, the level that was read is saved with the new lamp.
        ReadApart{"ReadOnlyFileMadeWritable", readOnlyFile, asNobody,
                  [](const fs::path& d) { chmod((d / "game.lvl").c_str(), 0644); }, true, true},
        // Nothing could be read at the start; the real file that takes the FIFO's place
        // later keeps its level 0.
        ReadApart{"FifoAtTheStartThenTheFile",
                  [](const fs::path& d) {
                      fs::rename(d / "game.lvl", d / "levels.keep");
                      ASSERT_EQ(mkfifo((d / "game.lvl").c_str(), 0644), 0);
                  },
                  {},
                  [](const fs::path& d) {
                      fs::remove(d / "game.lvl");
                      fs::rename(d / "levels.keep", d / "game.lvl");
                  },
                  false,
                  false}),
    [](const ::testing::TestParamInfo<ReadApart>& info) { return std::string(info.param.name); });

namespace {

// A link in the place of one of the editor's copies, to a file outside the level folder
// that exists or not.
struct LinkCase {
    const char* name;
    const char* place;
    bool targetExists;
    bool replaced;  // the link is replaced and the save goes through; else the save fails
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinksInItsPlaces : public LevelFileGuard, public ::testing::WithParamInterface<LinkCase> {};

}  // namespace

// The backup's place is the backup's: a link there is replaced. The temporary copy is made
// only as a new file where nothing is: a link to a file there is removed as a copy left
// behind would be, and a link to nothing (no file of the save's) fails the save and stays.
// What a link points to is never written, nor made.
TEST_P(LinksInItsPlaces, AreReplacedOrFailTheSaveAndWhatTheyPointToIsNeverTouched) {
    const LinkCase& c = GetParam();
    TempDir outside{"outside"};
    const fs::path target = outside / "precious.txt";
    if (c.targetExists) writeBytes(target, {'k', 'e', 'e', 'p'});
    fs::create_symlink(target, dir / c.place);

    RunResult r = editorPlacingALamp(dir.path());
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    if (c.targetExists) {
        EXPECT_EQ(readBytes(target), Bytes({'k', 'e', 'e', 'p'}));
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()),
              c.targetExists ? 1 : 0);
    EXPECT_EQ(fs::symlink_status(dir / "game.lvl").type(), fs::file_type::regular);
    if (c.replaced) {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        expectTheLampSaved(readBytes(dir / "game.lvl"));
        EXPECT_EQ(fs::symlink_status(dir / "game.bak").type(), fs::file_type::regular);
        EXPECT_EQ(readBytes(dir / "game.bak"), original);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game.old")));
    } else {
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(kCannotSave), std::string::npos) << r.output;
        EXPECT_EQ(readBytes(dir / "game.lvl"), original);
        EXPECT_TRUE(fs::is_symlink(dir / c.place));
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, LinksInItsPlaces,
                         ::testing::Values(LinkCase{"BackupToAFile", "game.bak", true, true},
                                           LinkCase{"BackupToNowhere", "game.bak", false, true},
                                           LinkCase{"CopyToAFile", "game.old", true, true},
                                           LinkCase{"CopyToNowhere", "game.old", false, false}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

// The level file removed while the editor runs: LEVEL writes it anew, as the start does
// when there is none, with level 0 as on the screen; the next level is then the default
// one, and Esc saves it as the second record.
TEST_F(LevelFileGuard, ALevelFileRemovedWhileTheEditorRunsIsWrittenAnewByTheNextSave) {
    const fs::path lvl = dir / "game.lvl";
    editortest::EditorScript es;
    es.leftClick(140, 80);
    es.call([lvl] { fs::remove(lvl); });
    es.clickBar(editortest::kLevel);
    es.wait(300);
    es.escape();
    RunResult r = runEditorIn(dir.path(), es.steps());
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const Bytes now = readBytes(lvl);
    ASSERT_EQ(now.size(), 2 * kRecord);
    EXPECT_EQ(recordOf(now, 0).objectCount, recordOf(original, 0).objectCount + 1);
    LevelRecord fresh;
    setDefaultLevel(fresh);
    const LevelRecord second = recordOf(now, 1);
    EXPECT_EQ(std::memcmp(&second, &fresh, kRecord), 0) << "level 1 is the default level";
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}

namespace {

// The first bytes of a file.
Bytes readPrefix(const fs::path& path, size_t bytes) {
    std::ifstream f(path, std::ios::binary);
    Bytes b(bytes);
    f.read(reinterpret_cast<char*>(b.data()), std::streamsize(bytes));
    b.resize(size_t(f.gcount()));
    return b;
}

constexpr uintmax_t k2GiB = uintmax_t(1) << 31;
constexpr size_t kReachable = 256;  // levels 0 to 255

}  // namespace

// A 2 GiB level file, its end a hole: the editor says at its start that the levels past 255
// are not used; its save writes the first 256 records only and keeps the whole file as it
// was as the backup, without writing it out again. The game reads its levels as usual.
TEST_F(LevelFileGuard, AFileLongerThanTheReachableLevelsIsSavedAsItsFirst256) {
    fs::resize_file(dir / "game.lvl", k2GiB);
    RunResult r = editorPlacingALamp(dir.path());
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Level file GAME.LVL holds more than 256 levels: levels past 255 "
                            "are ignored and kept in GAME.BAK.\r\n"),
              std::string::npos)
        << r.output;

    ASSERT_EQ(fs::file_size(dir / "game.lvl"), kReachable * kRecord);
    Bytes now = readBytes(dir / "game.lvl");
    const Bytes past(now.begin() + long(original.size()), now.end());
    now.resize(original.size());
    expectTheLampSaved(now);
    EXPECT_EQ(past, Bytes(past.size(), 0))
        << "the records after the shipped ones up to 255 copied as they were: zeros";

    EXPECT_EQ(fs::file_size(dir / "game.bak"), k2GiB);
    EXPECT_EQ(readPrefix(dir / "game.bak", original.size()), original);
    struct stat st;
    ASSERT_EQ(stat((dir / "game.bak").c_str(), &st), 0);
    EXPECT_LT(uintmax_t(st.st_blocks) * 512, uintmax_t(16) << 20)
        << "the backup's hole was written out";

    // The game on the long file: level 5 as the file holds it.
    writeBytes(dir / "game.lvl", original);
    fs::resize_file(dir / "game.lvl", k2GiB);
    const LevelRecord five = recordOf(original, 5);
    const fs::path d = dir.path();
    EXPECT_EQ(inChild([&] {
                  machineReset(MachineConfig{});
                  if (chdir(d.c_str()) != 0) return 90;
                  if (!readLevel(5, RunMode::game)) return 1;
                  return std::memcmp(&currentLevel, &five, kRecord) == 0 ? 0 : 2;
              }),
              0);
}

// A termination signal that cuts a write of a save short, in the game's way of ending (at
// once, without the editor's held Esc): the save goes on to its end and leaves no copy
// behind, and the program ends at the next poll point after it.
TEST_F(LevelFileGuard, ASignalInTheMiddleOfASaveLetsTheSaveFinishFirst) {
    const fs::path d = dir.path();
    const LevelRecord fresh = markedRecord(21);
    const int code = inChild([&] {
        // The system's own table, but its first write is cut short by SIGTERM.
        static Os interrupted = posixOs;
        interrupted.write = [](OsFile* f, const void* buf, size_t bytes) -> int64_t {
            static bool raised = false;
            if (raised) return posixOs.write(f, buf, bytes);
            raised = true;
            kill(getpid(), SIGTERM);
            return kOsInterrupted;
        };
        machinePowerOn(scriptedHost, interrupted, MachineConfig{}, 0, nullptr);
        if (chdir(d.c_str()) != 0) return 90;
        if (!readLevel(5, RunMode::editor)) return 91;
        currentLevel = fresh;
        try {
            if (!saveLevel(5)) return 1;
        } catch (const ProgramTermination&) { return 2; }
        try {
            pollPoint();
        } catch (const ProgramTermination&) { return 0; }
        return 3;
    });
    EXPECT_EQ(code, 0) << "1 the save failed, 2 the signal ended the program in the save, 3 "
                          "the program went on after the signal";
    EXPECT_EQ(readBytes(dir / "game.lvl"), withRecord(original, 5, fresh));
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}
