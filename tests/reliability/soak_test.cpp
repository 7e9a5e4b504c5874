// Ten minutes of virtual time of random input, from a fixed seed, in the game and in the
// editor on the shipped data: the run ends in order after the final Esc, and its memory
// stays flat from the first minute to the last.
#include <cinttypes>
#include <cstdio>
#include <set>

#include "app/program.h"
#include "editor/editor_fixture.h"
#include "game/world.h"
#include "machine/pc.h"
#include "reliability_fixture.h"

using namespace reliability;

namespace {

constexpr uint64_t kMinute = 60000;
constexpr int kMinutes = 10;
constexpr uint64_t kInputEnd = kMinutes * kMinute - 2000;  // all keys let go before the Esc
constexpr uint64_t kEsc = kMinutes * kMinute + 500;
constexpr long kRssTolerancePages = 256;  // 1 MB of a host process's own noise

// A small generator of its own, so the same seed gives the same run everywhere.
struct Random {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
};

struct Sample {
    int minute = 0;
    uint32_t heapMax = 0, heapMem = 0, dosFree = 0;
    unsigned missiles = 0, effects = 0, buses = 0, objects = 0;
    long rssPages = 0;
    int scroll = 0;
    int level = 0;
};

std::string samplesFile;  // in the child: where each minute's sample is written

long residentPages() {
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident;
}

void takeSample(int minute) {
    FILE* f = std::fopen(samplesFile.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%d %" PRIu32 " %" PRIu32 " %" PRIu32 " %u %u %u %u %ld %d %d\n", minute,
                 heapMaxAvail(), heapMemAvail(), dosLargestFreeBytes(), unsigned(missileCount),
                 unsigned(effectCount), unsigned(busRideCount), unsigned(currentLevel.objectCount),
                 residentPages(), int(scrollX) * 65536 + int(scrollY), int(levelNumber));
    std::fclose(f);
}

std::vector<Sample> readSamples() {
    std::vector<Sample> out;
    FILE* f = std::fopen(samplesFile.c_str(), "r");
    if (!f) return out;
    Sample s;
    while (std::fscanf(f, "%d %" SCNu32 " %" SCNu32 " %" SCNu32 " %u %u %u %u %ld %d %d", &s.minute,
                       &s.heapMax, &s.heapMem, &s.dosFree, &s.missiles, &s.effects, &s.buses,
                       &s.objects, &s.rssPages, &s.scroll, &s.level) == 11)
        out.push_back(s);
    std::fclose(f);
    return out;
}

// Keys for the game: the arrows most of the time, and others it has no use for.
const char* const kGameKeys[] = {"Up",     "Up",       "Up",        "Up",        "Up",    "Left",
                                 "Left",   "Left",     "Right",     "Right",     "Right", "Right",
                                 "Right",  "Right",    "Right",     "Down",      "Space", "Alt",
                                 "Ctrl",   "LShift",   "Enter",     "A",         "Z",     "P",
                                 "GreyUp", "GreyLeft", "GreyRight", "ScrollLock"};

std::vector<ScriptStep> gameInput(uint32_t seed) {
    Random rnd{seed};
    std::vector<ScriptStep> script;
    std::set<std::string> held;
    for (uint64_t t = 1000; t < kInputEnd; t += uint64_t(rnd.between(30, 400))) {
        int what = rnd.below(100);
        if (what < 45) {
            std::string key = kGameKeys[rnd.below(int(std::size(kGameKeys)))];
            if (held.insert(key).second) script.push_back(keyStep(t, true, key));
        } else if (what < 85) {
            if (held.empty()) continue;
            auto it = held.begin();
            std::advance(it, rnd.below(int(held.size())));
            script.push_back(keyStep(t, false, *it));
            held.erase(it);
        } else if (what < 95) {
            ScriptStep s = step(t, ScriptStep::MouseBy);
            s.x = rnd.between(-40, 40);
            s.y = rnd.between(-40, 40);
            script.push_back(s);
        } else {
            script.push_back(buttons(t, uint8_t(rnd.below(4))));
        }
    }
    for (const auto& key : held) script.push_back(keyStep(kInputEnd, false, key));
    script.push_back(buttons(kInputEnd, 0));
    return script;
}

// Keys for the editor: typed characters and arrows, which it throws away.
const char* const kEditorKeys[] = {"A", "Q", "7", "Space", "Enter", "Up", "Left", "F1"};

std::vector<ScriptStep> editorInput(uint32_t seed) {
    Random rnd{seed};
    editortest::EditorScript es;
    const int vb = es.vb();
    while (es.now() < kInputEnd - 2000) {
        int what = rnd.below(100);
        int x = rnd.between(0, 319), y = rnd.between(0, 239);
        // "EXIT" would end the run early: never near its place in the bar.
        if (y > vb && x < 70) x += 70;
        if (what < 35) {
            es.moveTo(x, y);
        } else if (what < 65) {
            es.leftClick(x, y);
        } else if (what < 80) {
            es.rightClick(x, y);
        } else if (what < 88) {
            // Right button held in the margin: scrolls while it is held.
            es.moveTo(rnd.below(2) ? rnd.between(0, 4) : rnd.between(316, 319),
                      rnd.between(5, vb - 6));
            es.buttons(2);
            es.wait(uint64_t(rnd.between(50, 600)));
            es.buttons(0);
        } else if (what < 93) {
            // Clicks in the bar, "LEVEL" (a save and a read) among them.
            es.clickBar(rnd.below(2) ? editortest::kLevel
                                     : (rnd.below(2) ? editortest::kObject : editortest::kBars));
        } else {
            es.key(keyByName(kEditorKeys[rnd.below(int(std::size(kEditorKeys)))]));
        }
        es.wait(uint64_t(rnd.between(0, 300)));
    }
    std::vector<ScriptStep> script = es.steps();
    script.push_back(buttons(kInputEnd, 0));
    return script;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(copyShippedData(dir.path()));
        original = readBytes(dir / "game.lvl");
        samplesFile = (notes / "samples.txt").string();
    }

    RunResult soak(std::vector<ScriptStep> script, std::vector<std::string> args) {
        ScriptedRun run;
        run.args = std::move(args);
        run.workDir = dir.str();
        run.timeLimitMs = kEsc + 60000;
        run.script = std::move(script);
        for (int m = 1; m <= kMinutes; ++m)
            run.script.push_back(call(uint64_t(m) * kMinute, [m] { takeSample(m); }));
        holdEsc(run.script, kEsc);
        return runScripted(run, programMain);
    }

    // The run ended in order and its memory is flat from minute 1 to minute 10.
    std::vector<Sample> checkFlat(const RunResult& r) {
        EXPECT_FALSE(r.crashed) << "signal " << r.signal;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Loading KVT files...  - OK\r\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(kClosingLine), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("!!!"), std::string::npos) << r.output;
        std::vector<Sample> s = readSamples();
        EXPECT_EQ(s.size(), size_t(kMinutes)) << "the run ended before its tenth minute";
        if (s.size() != size_t(kMinutes)) return s;
        const Sample& first = s.front();
        for (const Sample& now : s) {
            SCOPED_TRACE("minute " + std::to_string(now.minute));
            EXPECT_EQ(now.heapMax, first.heapMax);
            EXPECT_EQ(now.heapMem, first.heapMem);
            EXPECT_EQ(now.dosFree, first.dosFree);
            EXPECT_LE(now.missiles, 50u);
            EXPECT_LE(now.effects, 50u) << "flames stay, but the table holds 50";
            EXPECT_LE(now.buses, 10u);
            EXPECT_LE(now.objects, 250u);
        }
        EXPECT_LE(s.back().rssPages, first.rssPages + kRssTolerancePages)
            << "resident size grew from " << first.rssPages << " to " << s.back().rssPages
            << " pages";
        return s;
    }

    TempDir dir{"soak"};
    TempDir notes{"samples"};
    Bytes original;
};

}  // namespace

TEST_F(Soak, TenMinutesOfTheGame) {
    RunResult r = soak(gameInput(0x5eed1234u), {});
    std::vector<Sample> s = checkFlat(r);
    std::set<int> views;
    for (const Sample& x : s) views.insert(x.scroll);
    EXPECT_GT(views.size(), 3u) << "the hero hardly moved: the input did not reach the game";
    // Level changes (a read of the level file, the run-time tables emptied) are part of it.
    EXPECT_GT(s.empty() ? 0 : s.back().level, 0) << "the soak never left level 0";
    EXPECT_EQ(readBytes(dir / "game.lvl"), original) << "the game never writes the level file";
}

TEST_F(Soak, TenMinutesOfTheEditor) {
    RunResult r = soak(editorInput(0x0ed17012u), {"-e"});
    std::vector<Sample> s = checkFlat(r);
    std::set<unsigned> counts;
    for (const Sample& x : s) counts.insert(x.objects);
    EXPECT_GT(counts.size(), 1u) << "the clicks did not reach the editor";
    const Bytes now = readBytes(dir / "game.lvl");
    EXPECT_NE(now, original) << "the editor saved nothing in ten minutes of clicks";
    EXPECT_EQ(now.size() % kRecord, 0u) << "the level file holds whole records";
    EXPECT_LE(now.size(), 12 * kRecord);  // levels 0 to 10 and the finale after them
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}
