// Where the DOS files are for an installed program: the current directory when it holds
// the data (the level file, or every other shipped file), else the user's folder, seeded
// from the shipped folder, which is only read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace fs = std::filesystem;

namespace {

class DataFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/data_folders_XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "shipped");
        fs::create_directories(root / "here");
        put(root / "shipped" / "game.lvl", "shipped levels");
        put(root / "shipped" / "level1.kvt", "shipped images");
        put(root / "shipped" / "sky.kvt", "shipped sky");
        put(root / "shipped" / "beer.ibg", "shipped background");
        cfg.folders.shipped = (root / "shipped").string();
        cfg.folders.user = (root / "xdg" / "data" / "brumlet").string();
        cfg.folders.seeded = {"game.lvl"};
        ASSERT_EQ(chdir((root / "here").c_str()), 0);
    }
    void TearDown() override { fs::remove_all(root); }

    static void put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What a DOS handle reads, whole.
    static std::string readHandle(int h) {
        char buf[64] = {};
        const int32_t n = dosRead(h, buf, sizeof buf);
        dosClose(h);
        return n > 0 ? std::string(buf, size_t(n)) : "";
    }
    static bool empty(const fs::path& p) { return fs::is_empty(p); }

    fs::path root;
    MachineConfig cfg;
};

}  // namespace

TEST_F(DataFolders, AwayFromItsDataTheProgramWorksInTheUsersFolder) {
    machineReset(cfg);
    const fs::path user = cfg.folders.user;
    struct stat st;
    ASSERT_EQ(stat(user.c_str(), &st), 0) << "the user's folder is made with its parents";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(contents(user / "game.lvl"), "shipped levels");
    EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 1)
        << "only the seeded file, no temporary copy left";

    // Images come from the shipped folder, which is never opened for writing.
    EXPECT_EQ(readHandle(dosOpen("LEVEL1.KVT", false)), "shipped images");
    EXPECT_EQ(dosOpen("level1.kvt", true), -1);
    EXPECT_FALSE(dosFileExists("level1.kvt"));

    // The level file is the user's: written, saved through a temporary copy, deleted.
    int h = dosOpen("game.lvl", true);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "edited", 6), 6);
    dosClose(h);
    h = dosCreate("game.old");
    EXPECT_EQ(dosWrite(h, "saved", 5), 5);
    dosClose(h);
    EXPECT_TRUE(dosRename("game.old", "game.lvl"));
    EXPECT_EQ(contents(user / "game.lvl"), "saved");
    EXPECT_EQ(contents(root / "shipped" / "game.lvl"), "shipped levels");
    EXPECT_TRUE(empty(root / "here")) << "nothing is written where the program was started";

    // The next start keeps the user's levels; a deleted level file is seeded again.
    machineReset(cfg);
    EXPECT_EQ(contents(user / "game.lvl"), "saved");
    EXPECT_TRUE(dosDelete("game.lvl"));
    EXPECT_EQ(readHandle(dosOpen("game.lvl", false)), "shipped levels")
        << "until then the shipped levels are read";
    machineReset(cfg);
    EXPECT_EQ(contents(user / "game.lvl"), "shipped levels");
}

TEST_F(DataFolders, InAFolderThatHoldsItsDataTheProgramWorksThere) {
    put(root / "here" / "LEVEL1.KVT", "own images");
    put(root / "here" / "Sky.kvt", "own sky");
    put(root / "here" / "BEER.IBG", "own background");
    machineReset(cfg);
    EXPECT_FALSE(fs::exists(root / "xdg")) << "no user's folder is made";
    EXPECT_EQ(readHandle(dosOpen("level1.kvt", false)), "own images");
    // A file the folder lacks is read from the shipped folder, but never written there:
    // the editor's new level file is made here.
    EXPECT_EQ(readHandle(dosOpen("game.lvl", false)), "shipped levels");
    EXPECT_EQ(dosOpen("game.lvl", true), -1);
    EXPECT_FALSE(dosFileExists("game.lvl"));
    dosClose(dosCreate("game.lvl"));
    EXPECT_TRUE(fs::exists(root / "here" / "game.lvl"));

    // Without a shipped folder (a program copied elsewhere) only the current directory counts.
    fs::remove(root / "here" / "LEVEL1.KVT");
    cfg.folders.shipped = (root / "nowhere").string();
    machineReset(cfg);
    EXPECT_EQ(dosOpen("level1.kvt", false), -1);
    EXPECT_FALSE(fs::exists(root / "xdg"));
}

// A folder holds the data when it holds the level file, or every other shipped file; a
// file or two of the same names (any case) do not make it the data folder, and the
// user's levels stay in use.
TEST_F(DataFolders, OnlyTheLevelFileOrTheWholeDataMakeTheCurrentFolderTheDataFolder) {
    machineReset(cfg);  // the user's folder with its levels, as after an earlier run
    const fs::path user = cfg.folders.user;
    put(user / "game.lvl", "the user's levels");
    const fs::path here = root / "here";
    // What the program reads as its levels: the user's, or (in the current folder) the
    // folder's own, else the shipped ones.
    struct Case {
        std::vector<const char*> files;
        const char* levels;
    };
    const Case cases[] = {
        {{"Sky.KVT"}, "the user's levels"},
        {{"level1.kvt", "sky.kvt"}, "the user's levels"},
        {{"BEER.ibg"}, "the user's levels"},
        {{"GAME.LVL"}, "here"},
        {{"level1.KVT", "SKY.kvt", "beer.IBG"}, "shipped levels"},
    };
    for (const Case& c : cases) {
        std::string names;
        for (const char* f : c.files) {
            put(here / f, "here");
            names += std::string(f) + " ";
        }
        SCOPED_TRACE(names);
        machineReset(cfg);
        EXPECT_EQ(readHandle(dosOpen("game.lvl", false)), c.levels);
        for (const char* f : c.files) fs::remove(here / f);
        EXPECT_TRUE(empty(here)) << "nothing was written where the program was started";
    }
}
