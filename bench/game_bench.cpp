// Game benchmarks: one world update on a level of 250 placed objects with the hero walking
// and falling among them (budget: 0.1% of the 55 ms update period, 50 us), and composing a
// busy frame - scrolling background, 60 visible objects, 50 missiles, 50 effects, the score
// bar - (budget: 1% of a 60 Hz frame, 170 us). Each is reported beside a memcpy of one
// 320x240 page measured in the same run; the counters give the budget and the ratio.
// Then the scrolling background alone beside a memcpy of the bytes it moves, and loading
// the shipped data files (background, six image files, the first level) beside plain
// reads of the same files (budget: a tenth of the 100 ms start, 10 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "background/background.h"
#include "game/effects.h"
#include "game/game_loop.h"
#include "game/level.h"
#include "game/missiles.h"
#include "game/sprites.h"
#include "game/world.h"
#include "game/world_tick.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "ibg_writer.h"
#include "input/keyboard.h"
#include "input/timer.h"
#include "kvt_writer.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "reference.h"
#include "shell/switches.h"

namespace {

constexpr size_t kPageBytes = 320 * 240;

KvtImage sprite(const std::string& name, int w, int h, uint8_t colour) {
    KvtImage im;
    im.name = name;
    im.width = w;
    im.height = h;
    im.pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.pixels[size_t(y) * w + x] = uint8_t(colour + (x + y) % 3);
    im.pixels[0] = 0;
    im.hasOutline = true;
    im.outlineClass = 1;
    const uint16_t uw = uint16_t(w), uh = uint16_t(h);
    im.outline = {{0, 0}, {uw, 0}, {uw, uh / 2}, {uint16_t(uw / 2), uh}, {0, uh}, {0, 0}};
    return im;
}

// World state the update benchmark starts every pass from.
struct Snapshot {
    LevelRecord level;
    int16_t sx, sy, hx, hy;
};

struct Setup {
    std::string dir;
    Snapshot start;
    Setup() {
        machineReset(MachineConfig{});
        graphicsInit();
        enterMode240();
        char pattern[] = "/tmp/gamebench-XXXXXX";
        dir = mkdtemp(pattern);
        KvtFile f;
        f.images = {sprite("HERO", 40, 50, 10), sprite("SLAB", 60, 20, 20),
                    sprite("BOX", 24, 24, 30),  sprite("FLY", 20, 12, 40),
                    sprite("FIRE", 20, 20, 50), sprite("BALL", 10, 10, 60)};
        f.lastColour = 255;
        writeKvt(dir + "/bench.kvt", f);
        loadImageFile(dir + "/bench.kvt");
        IbgPicture pic;
        pic.width = 640;
        pic.height = 240;
        pic.pixels.resize(size_t(pic.width) * pic.height);
        for (int i = 0; i < pic.width * pic.height; ++i) pic.pixels[i] = uint8_t(100 + i % 37);
        pic.last = 255;
        writeIbg(dir + "/beer.ibg", pic);
        useBackground = loadBackground(dir + "/beer.ibg") == 0;
        noBackground = false;
        viewBottom = 190;
        screenBottom = 239;
        for (auto& e : heroImages) e = 0;
        for (auto& e : debImages) e = 5;
        for (auto& e : levelImages) e = 2;
        for (auto& e : advImages) e = 2;
        for (auto& e : fireImages) e = 4;
        debImages[13] = 3;

        // 250 objects: slabs and boxes in rows around the hero, flies and enemies among them.
        setDefaultLevel(currentLevel);
        LevelRecord& l = currentLevel;
        l.boundLeft = -3000;
        l.boundTop = -3000;
        l.boundRight = 3000;
        l.boundBottom = 3000;
        l.finishX = 2500;
        l.finishY = 2500;
        for (int i = 0; i < 250; ++i) {
            PlacedObject& o = l.objects[i];
            const int col = i % 25, row = i / 25;
            o.x = int16_t(-400 + col * 70);
            o.y = int16_t(-200 + row * 60);
            o.kind = i % 10 == 3 ? kWaterFly : i % 10 == 7 ? kEnemy : i % 2 ? kSlab : kDisk;
            o.image = o.kind == kWaterFly ? 3 : o.kind == kSlab ? 1 : 2;
        }
        l.objectCount = 250;
        start = {l, 0, 0, 140, 80};
        KeyStateTable[kKeyRight] = 1;
        facingRight = true;
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_PageCopyReference(benchmark::State& state) { referenceCopy(state, kPageBytes); }
BENCHMARK(BM_PageCopyReference);

// The hero is put back into the field of objects every pass, in the fifth update of a fall,
// walking right: each update then tests his probes against all 250 objects several times.
void BM_WorldTick250Objects(benchmark::State& state) {
    Setup& s = setup();
    currentLevel = s.start.level;
    clearRunTimeTables();
    int pass = 0;
    for (auto _ : state) {
        if (++pass == 64) {
            // The flies, bombs and enemies move on; start them over now and then.
            pass = 0;
            currentLevel = s.start.level;
        }
        scrollX = s.start.sx;
        scrollY = s.start.sy;
        heroX = s.start.hx;
        heroY = s.start.hy;
        hitActive = false;
        jumping = true;
        jumpSpeed = 0;
        jumpStartTick = uint16_t(standardTicks() - 5);
        worldTick();
        benchmark::ClobberMemory();
    }
    state.counters["budget_us"] = 50;
}
BENCHMARK(BM_WorldTick250Objects)->Unit(benchmark::kMicrosecond);

// A busy frame: the background, 60 objects in view, 50 missiles and 50 effects.
void BM_ComposeBusyFrame(benchmark::State& state) {
    Setup& s = setup();
    currentLevel = s.start.level;
    for (int i = 0; i < 60; ++i) {
        PlacedObject& o = currentLevel.objects[i];
        o.x = int16_t(10 + (i % 10) * 30);
        o.y = int16_t(10 + (i / 10) * 30);
    }
    scrollX = scrollY = 0;
    heroX = 140;
    heroY = 80;
    heroImage = 0;
    clearRunTimeTables();
    for (int i = 0; i < 50; ++i)
        addMissile(int16_t(5 + i * 6), int16_t(20 + i * 3), 5, 500,
                   i % 2 == 0 ? kFallingBomb : kRisingBubble, 0);
    for (int i = 0; i < 50; ++i)
        addEffect(int16_t(i * 6), int16_t(150 - i), EffectKind(kFlame + i % 3));
    backPage = 0;
    for (auto _ : state) {
        composeFrame();
        benchmark::ClobberMemory();
    }
    state.counters["budget_us"] = 170;
}
BENCHMARK(BM_ComposeBusyFrame)->Unit(benchmark::kMicrosecond);

// The background of the busy frame alone: 191 rows of 80 bytes in each of four planes,
// one driver call per piece, plane and row.
constexpr size_t kBackgroundBytes = 191 * 80 * 4;

void BM_DrawBackground(benchmark::State& state) {
    setup();
    setClip(319, 190);
    selectDrawPage(0);
    int16_t x = 0;
    for (auto _ : state) {
        drawBackground(x, 0);
        x = int16_t((x + 3) % 640);  // scrolls, so that both pieces of a row take turns
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBackgroundBytes));
    state.counters["budget_us"] = 170;
}
BENCHMARK(BM_DrawBackground)->Unit(benchmark::kMicrosecond);

void BM_DrawBackgroundReferenceMemcpy(benchmark::State& state) {
    referenceCopy(state, kBackgroundBytes);
}
BENCHMARK(BM_DrawBackgroundReferenceMemcpy)->Unit(benchmark::kMicrosecond);

// The shipped data, in a directory of its own: the program's current directory.
const char* const kDataFiles[] = {"beer.ibg", "sky.kvt",     "level1.kvt",  "fire.kvt",
                                  "ball.kvt", "debhero.kvt", "level1a.kvt", "game.lvl"};

struct DataCopy {
    std::string dir;
    DataCopy() {
        char pattern[] = "/tmp/gamebench-data-XXXXXX";
        dir = mkdtemp(pattern);
        for (const char* f : kDataFiles)
            std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/" + f, dir + "/" + f);
        if (chdir(dir.c_str()) != 0) std::perror("chdir");
    }
    ~DataCopy() {
        if (chdir("/") == 0) std::filesystem::remove_all(dir);
    }
};

DataCopy& dataCopy() {
    static DataCopy d;
    return d;
}

// Start-up's loading: the background into extended memory, the six image files (expanding
// the images marked for it) and the first level. Runs last in this file: it replaces the
// machine the benchmarks above share. Each background load looks up the driver again,
// which takes 16 bytes of the 64 KB data segment for its move block: a fixed number of
// passes stays well inside it.
void BM_LoadDataFiles(benchmark::State& state) {
    dataCopy();
    // What the machine before the reset holds is given back first, as the shell would.
    unloadImages();
    freeBackground();
    graphicsShutdown();
    machineReset(MachineConfig{});
    graphicsInit();
    setWorkBufferSize(65000);
    allocWorkBuffer();
    bool ok = true;
    for (auto _ : state) {
        ok = ok && loadBackground("beer.ibg") == 0;
        unloadImages();
        for (int i = 1; i <= 6; ++i) ok = ok && loadImageFile(kDataFiles[i]) == 0;
        ok = ok && readLevel(0, RunMode::game);
        benchmark::ClobberMemory();
    }
    if (!ok) state.SkipWithError("the shipped data did not load");
    state.counters["budget_ms"] = 10;
}
BENCHMARK(BM_LoadDataFiles)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_LoadDataFilesReferenceRead(benchmark::State& state) {
    dataCopy();
    std::vector<char> buf(1 << 20);
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const char* f : kDataFiles) {
            FILE* in = std::fopen(f, "rb");
            if (!in) continue;
            total += std::fread(buf.data(), 1, buf.size(), in);
            std::fclose(in);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_LoadDataFilesReferenceRead)->Unit(benchmark::kMillisecond);

}  // namespace
