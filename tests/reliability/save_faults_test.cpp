// Saving a level when the disk will not take it: a directory the program may not write
// in, a disk that is full, and the program killed in the middle of a save. Each time
// "game.lvl" is afterwards the old file or the new one, whole, byte for byte.
#include <sched.h>
#include <sys/mount.h>

#include <csignal>
#include <ctime>

#include "app/program.h"
#include "reliability_fixture.h"

using namespace reliability;

namespace {

// A record unlike every shipped one: it shows whether a save got through.
LevelRecord markedRecord(uint8_t seed) {
    LevelRecord r;
    setDefaultLevel(r);
    r.reserved = seed;
    r.objectCount = 3;
    for (int i = 0; i < 3; ++i) {
        r.objects[i].kind = uint8_t((seed + i) % 22);
        r.objects[i].x = int16_t(seed * 10 + i);
        r.objects[i].y = int16_t(-seed - i);
    }
    r.startX = int16_t(seed * 3);
    return r;
}

// saveLevel(n) of r straight after machineReset, in the current directory.
void saveDirect(const fs::path& dir, size_t n, const LevelRecord& r) {
    machineReset(MachineConfig{});
    if (chdir(dir.c_str()) != 0) _exit(90);
    currentLevel = r;
    saveLevel(uint8_t(n));
}

// The editor on the data in dir: a lamp placed in level 0, then Esc, which saves level 0.
// before (when set) runs at the first moment of the run, before the level file is read.
RunResult editorPlacingALamp(const fs::path& dir, std::function<void()> before = {}) {
    ScriptedRun run;
    run.args = {"-e"};
    run.workDir = dir.string();
    run.timeLimitMs = 20000;
    if (before) run.script.push_back(call(0, before));
    clickAt(run.script, 1500, 140, 80);
    holdEsc(run.script, 3000);
    return runScripted(run, programMain);
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(copyShippedData(dir.path())) << "no shipped data in " << SOURCE_DIR "/data";
        original = readBytes(dir / "game.lvl");
        ASSERT_EQ(original.size(), 11 * kRecord) << "the shipped level file holds 11 levels";
    }
    TempDir dir{"save"};
    Bytes original;
};

}  // namespace

// Without the superuser's rights the directory's permissions hold: "game.old" cannot be
// made, so nothing is replaced, neither by saveLevel itself nor by the editor leaving.
TEST_F(SaveFaults, AReadOnlyDirectoryLeavesTheLevelFileAsItWas) {
    // The file itself stays writable by the unprivileged user, so only the directory fails.
    ASSERT_EQ(chown((dir / "game.lvl").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);

    int direct = inChild([&] {
        if (!dropToNobody()) return 77;
        if (access(dir.path().c_str(), W_OK) == 0) return 78;  // the directory is writable
        saveDirect(dir.path(), 3, markedRecord(7));
        return 0;
    });
    if (direct == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
    ASSERT_EQ(direct, 0);
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
    EXPECT_FALSE(fs::exists(dir / "game.old"));

    // The whole editor, its rights given up at the start of the run.
    RunResult r = editorPlacingALamp(dir.path(), [] {
        if (!dropToNobody()) _exit(77);
    });
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(kClosingLine), std::string::npos) << r.output;
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
    EXPECT_FALSE(fs::exists(dir / "game.old"));

    // Writable again, the same run saves: the test above failed for the right reason.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    r = editorPlacingALamp(dir.path(), [] {
        if (!dropToNobody()) _exit(77);
    });
    EXPECT_EQ(r.exitCode, 0);
    Bytes saved = readBytes(dir / "game.lvl");
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_EQ(recordOf(saved, 0).objectCount, recordOf(original, 0).objectCount + 1);
    EXPECT_TRUE(std::equal(saved.begin() + kRecord, saved.end(), original.begin() + kRecord));
}

// "game.old" leads to a device that is always full: every write of the copy fails.
TEST_F(SaveFaults, AFullDeviceUnderTheCopyLeavesTheLevelFileAsItWas) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", dir / "game.old");
    RunResult r = editorPlacingALamp(dir.path());
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(kClosingLine), std::string::npos) << r.output;
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game.old"))) << "the failed copy is removed";
}

// A small file system of its own that fills up part way through the copy (a write comes
// back short, then fails), in a mount namespace of the child's own.
TEST_F(SaveFaults, ADiskThatFillsUpDuringTheCopyLeavesTheLevelFileAsItWas) {
    const fs::path mnt = dir / "disk";
    fs::create_directory(mnt);
    const LevelRecord fresh = markedRecord(42);
    int code = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // 40 KB: the 25,069-byte file takes 28 KB of it, the copy runs out after ~12 KB.
        if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=40k") != 0) return 77;
        writeBytes(mnt / "game.lvl", original);
        if (readBytes(mnt / "game.lvl") != original) return 80;
        saveDirect(mnt, 5, fresh);
        if (readBytes(mnt / "game.lvl") != original) return 81;
        if (fs::exists(mnt / "game.old")) return 82;
        // With room enough the same save goes through.
        if (mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT, "size=128k") != 0) return 83;
        saveDirect(mnt, 5, fresh);
        if (readBytes(mnt / "game.lvl") != withRecord(original, 5, fresh)) return 84;
        if (fs::exists(mnt / "game.old")) return 85;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(code, 0) << "80 fixture, 81 file changed by the failed save, 82 copy left, "
                          "83 remount, 84 the save with room failed, 85 copy left after it";
}

// A child saves level 5 of the 11-level file over and over, alternating two records, and
// is killed at many different moments. Whatever the moment, the level file is one of the
// three whole files it can have been; a copy left behind is only ever "game.old".
TEST_F(SaveFaults, KilledInTheMiddleOfASaveTheLevelFileIsOldOrNewWhole) {
    const LevelRecord a = markedRecord(11), b = markedRecord(12);
    const Bytes withA = withRecord(original, 5, a), withB = withRecord(original, 5, b);
    const int kKills = 120;
    int copiesLeft = 0;
    for (int k = 0; k < kKills; ++k) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            machineReset(MachineConfig{});
            if (chdir(dir.path().c_str()) != 0) _exit(90);
            for (uint32_t i = 0;; ++i) {
                currentLevel = (i & 1) ? a : b;
                saveLevel(5);
                if (i == 0) {
                    char c = 1;
                    if (write(ready[1], &c, 1) != 1) _exit(91);
                }
            }
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child did not save";
        close(ready[0]);
        // Moments spread over a few saves' time, no two runs alike.
        const long delayUs = long((uint32_t(k) * 2654435761u) % 6000u);
        timespec ts{0, delayUs * 1000};
        nanosleep(&ts, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
        const Bytes now = readBytes(dir / "game.lvl");
        ASSERT_TRUE(now == withA || now == withB)
            << "after kill " << k << " (" << delayUs << " us) game.lvl has " << now.size()
            << " bytes and is neither the old nor the new file";
        if (fs::exists(dir / "game.old")) ++copiesLeft;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            ASSERT_TRUE(name == "game.lvl" || name == "game.old" || name.ends_with(".kvt") ||
                        name.ends_with(".ibg"))
                << "stray file " << name;
        }
    }
    // Most saves' time goes to committing the copy, so many kills land inside a save.
    EXPECT_GT(copiesLeft, kKills / 10) << "the kills did not hit the saves";
    // The next save after a kill starts afresh over the copy that was left.
    inChild([&] {
        saveDirect(dir.path(), 5, markedRecord(13));
        return 0;
    });
    EXPECT_EQ(readBytes(dir / "game.lvl"), withRecord(original, 5, markedRecord(13)));
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}
