// Direct tests of the game's routines: a fresh machine, a temporary current directory with
// a small image file whose images carry rectangular outlines, and a level set up in place.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "graphics/images.h"
#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "kvt_writer.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "shell/switches.h"

namespace gametest {

// Image numbers of the fixture file, in load order. Every image but the first has an
// outline around its whole box, stored closed (the first point repeated at the end), so
// that all four sides are tested edges.
enum FixtureImage : uint16_t {
    kImgBlank = 0,  // 8 x 8, no outline
    kImgHero,       // 40 x 50
    kImgFinish,     // 20 x 20
    kImgSlab,       // 200 x 20
    kImgBox,        // 20 x 20
    kImgWall,       // 20 x 100
    kImgSmall,      // 10 x 10
    kImgBus,        // 120 x 40
    kImgEnemy,      // 50 x 60
    kImgFixtureCount
};

inline KvtImage rectImage(const std::string& name, int w, int h, bool outline = true) {
    KvtImage im;
    im.name = name;
    im.width = w;
    im.height = h;
    im.pixels.assign(size_t(w) * h, 3);
    im.pixels[0] = 0;
    if (outline) {
        im.hasOutline = true;
        im.outlineClass = 1;
        const uint16_t uw = uint16_t(w), uh = uint16_t(h);
        im.outline = {{0, 0}, {uw, 0}, {uw, uh}, {0, uh}, {0, 0}};
    }
    return im;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> recordBytes(const LevelRecord& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

// A record with a recognisable content: n objects and marks in every field.
inline LevelRecord sampleRecord(int seed, uint16_t objects = 3) {
    LevelRecord r;
    setDefaultLevel(r);
    r.reserved = uint8_t(seed);
    r.objectCount = objects;
    for (uint16_t i = 0; i < objects; ++i) {
        r.objects[i].x = int16_t(seed * 100 + i);
        r.objects[i].y = int16_t(-seed - i);
        r.objects[i].kind = uint8_t(i % 22);
        r.objects[i].image = uint16_t(seed + i);
        r.objects[i].phase = uint8_t(i);
    }
    r.startX = int16_t(seed * 7);
    r.backColour = uint8_t(seed + 20);
    return r;
}

inline std::vector<uint8_t> fileOfRecords(std::initializer_list<LevelRecord> records) {
    std::vector<uint8_t> out;
    for (const LevelRecord& r : records) {
        const auto b = recordBytes(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

inline bool sameRecord(const LevelRecord& a, const LevelRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline LevelRecord defaultRecord() {
    LevelRecord r;
    setDefaultLevel(r);
    return r;
}

inline PlacedObject placed(int16_t x, int16_t y, uint8_t kind, uint16_t image, uint8_t phase = 0,
                           uint8_t counter = 0) {
    PlacedObject o{};
    o.x = x;
    o.y = y;
    o.kind = kind;
    o.image = image;
    o.phase = phase;
    o.counter = counter;
    return o;
}

// Appends a placed object to the current level; returns its index.
inline uint16_t addObject(const PlacedObject& o) {
    currentLevel.objects[currentLevel.objectCount] = o;
    return currentLevel.objectCount++;
}

// Distinct numbers in the object lists (level images from 100, adv from 200, deb from 300,
// fire from 400), so each image an object takes shows where it comes from. None of them
// names a loaded image: they draw nothing and touch nothing.
inline void numberImageLists() {
    for (int i = 0; i < 21; ++i) levelImages[i] = uint16_t(100 + i);
    for (int i = 0; i < 13; ++i) advImages[i] = uint16_t(200 + i);
    for (int i = 0; i < 16; ++i) debImages[i] = uint16_t(300 + i);
    for (int i = 0; i < 17; ++i) fireImages[i] = uint16_t(400 + i);
}

inline void setTicks(uint16_t t) { pokew(kBiosDataSegment, 0x6C, t); }

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        machineReset(MachineConfig{});
        char pattern[] = "/tmp/gametest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        KvtFile f;
        f.images = {
            rectImage("BLANK", 8, 8, false), rectImage("HERO", 40, 50), rectImage("FINISH", 20, 20),
            rectImage("SLAB", 200, 20),      rectImage("BOX", 20, 20),  rectImage("WALL", 20, 100),
            rectImage("SMALL", 10, 10),      rectImage("BUS", 120, 40), rectImage("ENEMY", 50, 60)};
        f.firstColour = 0;
        f.lastColour = 15;
        ASSERT_TRUE(writeKvt(dir_ + "/fixture.kvt", f));
        ASSERT_EQ(loadImageFile("fixture.kvt"), 0);
        ASSERT_EQ(imageCount(), kImgFixtureCount);
        // Every list entry names the blank image unless a test says otherwise; the hero
        // and the finish use their own.
        for (auto& e : heroImages) e = kImgHero;
        heroImages[22] = kImgFinish;
        for (auto& e : debImages) e = kImgBlank;
        for (auto& e : levelImages) e = kImgBlank;
        for (auto& e : advImages) e = kImgBlank;
        for (auto& e : fireImages) e = kImgBlank;
        // A level far from everything: the finish is out of reach and the bounds are wide.
        setDefaultLevel(currentLevel);
        currentLevel.finishX = -30000;
        currentLevel.finishY = -30000;
        currentLevel.boundLeft = -2000;
        currentLevel.boundTop = -2000;
        currentLevel.boundRight = 2000;
        currentLevel.boundBottom = 2000;
        scrollX = scrollY = 0;
        heroImage = kImgHero;
        standingOn = -1;
        setTicks(1000);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The hero stands at screen and world (x, y) on the floor of the level.
    void heroStandsAt(int16_t x, int16_t y) {
        scrollX = scrollY = 0;
        heroX = x;
        heroY = y;
        currentLevel.boundBottom = int16_t(y + 50);
    }
    void press(uint8_t key) { KeyStateTable[key] = 1; }
    void release(uint8_t key) { KeyStateTable[key] = 0; }

    std::string dir_;
    std::filesystem::path old_;
};

}  // namespace gametest
