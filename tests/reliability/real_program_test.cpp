// The real program, as built, on its window host (on SDL's display that shows nothing):
// data files that are not plain files, and termination signals while it waits to write its
// output or edits a level. Each time it ends by itself: with the messages of a missing
// file, through the fatal-exit path, or, in the editor, after saving the level.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <csignal>

#include "reliability_fixture.h"

using namespace reliability;

namespace {

// What these runs catch are hangs: a run that goes on for this long is stopped and fails.
constexpr int kEndsWithinMs = 5000;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ended {
    bool ended = false;
    int code = -1;
};

// Waits for the program to end by itself; stops it when it does not.
Ended waitForEnd(pid_t pid) {
    int status = 0;
    Ended e;
    e.ended = waitFor(pid, kEndsWithinMs, status) == 0;
    if (!e.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return e;
}

int outputFile(const fs::path& p) {
    return open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// The names in a directory.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Something in a data file's place that is not a plain file; the descriptor it keeps open
// for the run (a FIFO's silent writer, a listening socket), or -1.
struct NotPlain {
    const char* what;
    std::function<int(const fs::path&)> make;
};

const std::vector<NotPlain> kNotPlain = {
    {"a FIFO with a writer that says nothing",
     [](const fs::path& p) {
         mkfifo(p.c_str(), 0644);
         return open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
     }},
    {"a FIFO without a writer",
     [](const fs::path& p) {
         mkfifo(p.c_str(), 0644);
         return -1;
     }},
    {"a link to /dev/zero",
     [](const fs::path& p) {
         fs::create_symlink("/dev/zero", p);
         return -1;
     }},
    {"a directory",
     [](const fs::path& p) {
         fs::create_directory(p);
         return -1;
     }},
    {"a socket",
     [](const fs::path& p) {
         int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
         listen(s, 1);
         return s;
     }},
    {"a link to nowhere",
     [](const fs::path& p) {
         fs::create_symlink("gone.dat", p);
         return -1;
     }},
};

// A data file of the program, and the one removed beside it so that the run ends by itself.
struct DataFile {
    const char* name;
    const char* alsoMissing;
};

void PrintTo(const DataFile& f, std::ostream* os) { *os << f.name; }

class NotAPlainFile : public ::testing::TestWithParam<DataFile> {};

}  // namespace

// Whatever stands in the file's place, the program neither waits nor reads without end: it
// says what it says when the file is missing, ends with the same code, and leaves the
// thing and the folder as they were.
TEST_P(NotAPlainFile, ReadsAsAMissingFile) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    const DataFile& f = GetParam();
    TempDir out{"out"};

    auto runWith = [&](const NotPlain* kind, Ended& e) {
        TempDir dir{"notplain"};
        EXPECT_TRUE(copyShippedData(dir.path()));
        if (f.alsoMissing) fs::remove(dir / f.alsoMissing);
        fs::remove(dir / f.name);
        const int kept = kind ? kind->make(dir / f.name) : -1;
        const auto type = fs::symlink_status(dir / f.name).type();
        const auto names = namesIn(dir.path());
        e = waitForEnd(spawn({game}, dir.str(), outputFile(out / "out.txt"), ""));
        if (kept >= 0) close(kept);
        EXPECT_EQ(fs::symlink_status(dir / f.name).type(), type);
        EXPECT_EQ(namesIn(dir.path()), names) << "nothing is created or removed";
        return readText(out / "out.txt");
    };
    Ended missing;
    const std::string expected = runWith(nullptr, missing);
    ASSERT_TRUE(missing.ended);
    ASSERT_NE(expected.find("Loading KVT files... "), std::string::npos) << expected;
    for (const NotPlain& kind : kNotPlain) {
        SCOPED_TRACE(kind.what);
        Ended e;
        const std::string output = runWith(&kind, e);
        ASSERT_TRUE(e.ended) << "the program did not end by itself";
        EXPECT_EQ(e.code, missing.code);
        EXPECT_EQ(output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, NotAPlainFile,
                         ::testing::Values(DataFile{"level1.kvt", nullptr},
                                           DataFile{"beer.ibg", "level1.kvt"},
                                           DataFile{"game.lvl", nullptr}),
                         [](const ::testing::TestParamInfo<DataFile>& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1);
                         });

namespace {

// A pipe for the program's output that takes nothing more: the next line it writes waits.
struct StuckOutput {
    int readEnd = -1, writeEnd = -1;
    StuckOutput() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        readEnd = p[0];
        writeEnd = p[1];
        fcntl(writeEnd, F_SETPIPE_SZ, 4096);
    }
    ~StuckOutput() {
        close(readEnd);
        close(writeEnd);
    }
    void fill() {
        fcntl(writeEnd, F_SETFL, O_NONBLOCK);
        const std::string block(4096, '.');
        while (write(writeEnd, block.data(), block.size()) > 0) {}
        fcntl(writeEnd, F_SETFL, 0);  // the program shares this end: its writes wait
    }
    // Reads what the program wrote until text has come (at most 10 s).
    bool readUntil(const std::string& text) {
        std::string got;
        fcntl(readEnd, F_SETFL, O_NONBLOCK);
        for (int waited = 0; waited < 10000; waited += 20) {
            char buf[4096];
            ssize_t n;
            while ((n = read(readEnd, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
            if (got.find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
};

// Waits until the program's output file holds text (at most 10 s).
bool outputShows(const fs::path& out, const std::string& text) {
    for (int waited = 0; waited < 10000; waited += 20) {
        if (readText(out).find(text) != std::string::npos) return true;
        usleep(20000);
    }
    return false;
}

}  // namespace

// The program's first line waits on an output that takes nothing more; a signal still ends
// it, through the fatal-exit path.
TEST(SignalsWhileItWaits, EndTheProgramWhoseOutputTakesNothingMore) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    TempDir dir{"stuck"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    StuckOutput out;
    out.fill();
    pid_t pid = spawn({game}, dir.str(), dup(out.writeEnd), "");
    usleep(300000);
    kill(pid, SIGTERM);
    Ended e = waitForEnd(pid);
    ASSERT_TRUE(e.ended) << "the program did not end after SIGTERM";
    EXPECT_EQ(e.code, 1);
}

namespace {

class EditorSignals : public ::testing::TestWithParam<int> {};

}  // namespace

// A termination signal in the editor ends it as closing its window does: the level is
// saved (the run's first save keeps "game.bak"), and the program ends in order.
TEST_P(EditorSignals, SaveTheLevelAndEndInOrder) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    TempDir dir{"editsig"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    const Bytes original = readBytes(dir / "game.lvl");
    TempDir outDir{"editsig_out"};
    const fs::path out = outDir / "out.txt";
    pid_t pid = spawn({game, "-e"}, dir.str(), outputFile(out), "");
    ASSERT_TRUE(outputShows(out, "Loading KVT files... "));
    usleep(1000000);  // the editor is up
    kill(pid, GetParam());
    Ended e = waitForEnd(pid);
    const std::string text = readText(out);
    ASSERT_TRUE(e.ended) << "the editor did not end after the signal";
    EXPECT_EQ(e.code, 0) << text;
    EXPECT_NE(text.find("Loading KVT files...  - OK\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(kClosingLine), std::string::npos) << text;
    EXPECT_EQ(text.find("Error while running"), std::string::npos) << text;
    EXPECT_EQ(readBytes(dir / "game.bak"), original) << "the level was saved";
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
}

// Every signal whose default would end the editor.
INSTANTIATE_TEST_SUITE_P(Reliability, EditorSignals,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The editor saves on the signal, and then its closing report waits on an output that
// takes nothing more: a second later it ends through the fatal-exit path, the level saved.
TEST(SignalsWhileItWaits, EndTheEditorWhoseReportTakesNothingMoreAfterItSaved) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    TempDir dir{"stuckedit"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    const Bytes original = readBytes(dir / "game.lvl");
    StuckOutput out;
    pid_t pid = spawn({game, "-e"}, dir.str(), dup(out.writeEnd), "");
    ASSERT_TRUE(out.readUntil("Loading KVT files... "));
    usleep(1000000);
    out.fill();
    kill(pid, SIGTERM);
    Ended e = waitForEnd(pid);
    ASSERT_TRUE(e.ended) << "the editor did not end after SIGTERM";
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(readBytes(dir / "game.bak"), original) << "the level was saved";
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
}

namespace {

// Waits for the first of two programs to end (at most ms): its pid, with its status, or -1.
pid_t firstToEnd(pid_t a, pid_t b, int ms, int& status) {
    for (int waited = 0; waited <= ms; waited += 20) {
        for (pid_t p : {a, b}) {
            if (waitpid(p, &status, WNOHANG) == p) return p;
        }
        usleep(20000);
    }
    return -1;
}

const std::string kRefused = "Level file GAME.LVL is being edited by another program.\r\n";

}  // namespace

// One editor per level file. A second one, started at the same moment or once the first is
// up, says so in one line, ends with code 1 and writes nothing. The one that edits is then
// killed at a moment in or around the save that its signal starts; the level file is
// whole every time, and the next round's editors start on it afresh.
TEST(SecondEditor, IsRefusedAndTheLevelFileStaysWhole) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    TempDir dir{"twoeditors"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    const Bytes original = readBytes(dir / "game.lvl");
    TempDir outDir{"twoeditors_out"};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool together = round % 2 == 0;
        const fs::path outA = outDir / "a.txt", outB = outDir / "b.txt";
        pid_t a = spawn({game, "-e"}, dir.str(), outputFile(outA), "");
        if (!together) { ASSERT_TRUE(outputShows(outA, "Loading KVT files... ")); }
        const auto names = namesIn(dir.path());
        pid_t b = spawn({game, "-e"}, dir.str(), outputFile(outB), "");
        int status = 0;
        const pid_t refused = firstToEnd(a, b, kEndsWithinMs, status);
        const pid_t editing = refused == a ? b : a;
        if (refused < 0) {
            for (pid_t p : {a, b}) kill(p, SIGKILL);
            for (pid_t p : {a, b}) waitpid(p, nullptr, 0);
            FAIL() << "neither editor was refused";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(readText(refused == a ? outA : outB), kRefused);
        if (!together) {
            EXPECT_EQ(refused, b) << "the editor that was up first edits on";
            EXPECT_EQ(namesIn(dir.path()), names);
            EXPECT_EQ(readBytes(dir / "game.lvl"), original);
        }

        ASSERT_TRUE(outputShows(refused == a ? outB : outA, "Loading KVT files... "));
        usleep(300000);
        kill(editing, SIGTERM);
        usleep(useconds_t((uint32_t(round) * 2654435761u) % 40000u));
        kill(editing, SIGKILL);
        waitpid(editing, &status, 0);
        EXPECT_EQ(readBytes(dir / "game.lvl"), original) << "the level file is whole";
    }
}

// The game only reads the level file, whole records of a file that each save replaces in
// one step: it runs beside an editor on the same file, and neither is refused.
TEST(SecondEditor, TheGameRunsBesideAnEditor) {
    const std::string game = builtGame();
    if (game.empty()) GTEST_SKIP() << "the game is not built";
    TempDir dir{"besides"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    TempDir outDir{"besides_out"};
    const fs::path outEditor = outDir / "editor.txt", outGame = outDir / "game.txt";
    pid_t editor = spawn({game, "-e"}, dir.str(), outputFile(outEditor), "");
    ASSERT_TRUE(outputShows(outEditor, "Loading KVT files... "));
    pid_t player = spawn({game}, dir.str(), outputFile(outGame), "");
    ASSERT_TRUE(outputShows(outGame, "Loading KVT files... "));
    usleep(300000);
    kill(player, SIGTERM);
    Ended g = waitForEnd(player);
    kill(editor, SIGTERM);
    Ended e = waitForEnd(editor);
    ASSERT_TRUE(g.ended && e.ended);
    EXPECT_EQ(g.code, 1) << "the game ends through its error report";
    EXPECT_TRUE(readText(outGame).ends_with(fatalBlock())) << readText(outGame);
    EXPECT_EQ(e.code, 0) << readText(outEditor);
    EXPECT_NE(readText(outEditor).find(kClosingLine), std::string::npos);
}
