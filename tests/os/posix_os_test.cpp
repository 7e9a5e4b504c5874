// The POSIX table's file entries on a real folder: only regular files open, a new file is
// made new or not at all, a replace takes the old file's place whole, a file's identity
// follows its changes, and its lock is held by one open file at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/posix/posix_os.h"

namespace fs = std::filesystem;

namespace {

// Runs the file entries of the POSIX table against real files in a scratch folder that is made
// before each test and removed after it. The tests set up their files with put and the standard
// library, then act through os. Because contents reads back through the table's own open, size and
// read, a content check covers those entries as well.
class PosixOs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("posix_os_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before a test opens it.
        std::ofstream(at(name), std::ios::binary) << text;
    }
    std::string contents(const std::string& name) const {
        OsFile* f = os.open(at(name).c_str(), OsOpen::Read);
        // Failures come back as marker texts, so a comparison in a test shows them instead of
        // stopping in here.
        if (!f) return "<none>";
        std::string s(size_t(os.size(f)), '\0');
        const int64_t n = os.read(f, s.data(), s.size());
        os.close(f);
        return n == int64_t(s.size()) ? s : "<short>";
    }
    const Os& os = posixOs;
    fs::path dir;
};

TEST_F(PosixOs, OpensRegularFilesOnly) {
    put("level.lvl", "abc");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "level.lvl", dir / "link");
    struct Case {
        const char* name;
        OsOpen mode;
        bool opens;
        OsKind kind;
    };
    // The kind is asked after the open, so the Create row also checks that the refused open left
    // the pipe in place. The link counts as a file because its target is one.
    for (const Case& c : {Case{"level.lvl", OsOpen::Read, true, OsKind::File},
                          Case{"link", OsOpen::ReadWrite, true, OsKind::File},
                          Case{"folder", OsOpen::Read, false, OsKind::Folder},
                          Case{"pipe", OsOpen::Read, false, OsKind::Other},  // no writer: no wait
                          Case{"pipe", OsOpen::Create, false, OsKind::Other},
                          Case{"missing", OsOpen::Read, false, OsKind::Missing}}) {
        OsFile* f = os.open(at(c.name).c_str(), c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.name;
        if (f) { EXPECT_TRUE(os.close(f)); }
        EXPECT_EQ(os.kindOf(at(c.name).c_str()), c.kind) << c.name;
    }
    std::vector<std::string> names;
    ASSERT_TRUE(os.list(dir.c_str(), names));
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "level.lvl", "link", "pipe"}));
    EXPECT_FALSE(os.list(at("missing").c_str(), names));
}

TEST_F(PosixOs, CreateEmptiesAndCreateNewNeverTakesAnExistingName) {
    put("game.lvl", "old level");
    fs::create_symlink(dir / "elsewhere", dir / "dangling");
    OsFile* f = os.open(at("game.lvl").c_str(), OsOpen::Create);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os.size(f), 0);
    EXPECT_EQ(os.write(f, "new", 3), 3);
    // The write left the position at 3; from offset 1 the next byte of "new" is 'e'.
    EXPECT_EQ(os.seek(f, 1), 1);
    char c = 0;
    EXPECT_EQ(os.read(f, &c, 1), 1);
    EXPECT_EQ(c, 'e');
    EXPECT_TRUE(os.flush(f));
    EXPECT_TRUE(os.close(f));
    EXPECT_EQ(contents("game.lvl"), "new");

    EXPECT_EQ(os.open(at("game.lvl").c_str(), OsOpen::CreateNew), nullptr);
    // A plain create would follow the link and make its target, so the next check looks for that
    // file.
    EXPECT_EQ(os.open(at("dangling").c_str(), OsOpen::CreateNew), nullptr);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    f = os.open(at("game.old").c_str(), OsOpen::CreateNew);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(os.close(f));
    EXPECT_EQ(os.kindOf(at("game.old").c_str()), OsKind::File);
}

TEST_F(PosixOs, ReplaceTakesThePlaceOfTheOldFileWhole) {
    put("game.lvl", "old level");
    put("game.tmp", "the new level");
    OsFileId before, after, open;
    ASSERT_TRUE(os.pathIdentity(at("game.lvl").c_str(), before));
    EXPECT_TRUE(os.replace(at("game.tmp").c_str(), at("game.lvl").c_str()));
    EXPECT_EQ(contents("game.lvl"), "the new level");
    EXPECT_EQ(os.kindOf(at("game.tmp").c_str()), OsKind::Missing);
    ASSERT_TRUE(os.pathIdentity(at("game.lvl").c_str(), after));
    EXPECT_NE(before, after);
    // The first replace used up game.tmp, so a second has no source and must fail.
    EXPECT_FALSE(os.replace(at("game.tmp").c_str(), at("game.lvl").c_str()));

    // An open file's identity is its name's, until the file changes (here in size: two
    // changes within a clock tick of the file system may keep the time).
    OsFile* f = os.open(at("game.lvl").c_str(), OsOpen::ReadWrite);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(os.identity(f, open));
    EXPECT_EQ(open, after);
    // Written from offset 0 over the 13 bytes of "the new level", these 18 bytes cover it all and
    // make the file grow; 13 or fewer would leave the size as it was.
    EXPECT_EQ(os.write(f, "more and more text", 18), 18);
    ASSERT_TRUE(os.identity(f, open));
    EXPECT_NE(open, after);
    EXPECT_EQ(open.size, 18);
    EXPECT_TRUE(os.close(f));

    EXPECT_TRUE(os.copy(at("game.lvl").c_str(), at("game.bak").c_str()));
    EXPECT_EQ(contents("game.bak"), "more and more text");
    EXPECT_TRUE(os.remove(at("game.bak").c_str()));
    EXPECT_FALSE(os.remove(at("game.bak").c_str()));
}

TEST_F(PosixOs, ALockIsHeldByOneOpenFileAtATime) {
    put("game.lvl", "level");
    OsFile* first = os.open(at("game.lvl").c_str(), OsOpen::ReadWrite);
    // Both opens are in one process, so the lock must belong to the open file: a lock owned by the
    // process would be granted twice.
    OsFile* second = os.open(at("game.lvl").c_str(), OsOpen::Read);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(os.lock(first));
    EXPECT_FALSE(os.lock(second));
    EXPECT_TRUE(os.close(first));
    EXPECT_TRUE(os.lock(second));
    EXPECT_TRUE(os.close(second));
}

TEST_F(PosixOs, MakesPrivateFolders) {
    EXPECT_TRUE(os.makeFolder(at("levels").c_str()));
    EXPECT_FALSE(os.makeFolder(at("levels").c_str()));
    // mkdir with mode 0777 under the common umask 022 would give 0755 and fail here; only 0700
    // passes.
    EXPECT_EQ(fs::status(dir / "levels").permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
