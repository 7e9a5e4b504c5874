// Scripted runs of the level editor: a temporary directory with small image files, a
// script of mouse and key steps at the editor's buttons, and the level file read back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "game/level.h"
#include "hosts/scripted/scripted.h"
#include "kvt_writer.h"

namespace editortest {

// Image numbers in load order of the fixture files (level1.kvt first).
constexpr uint16_t kImgLamp = 0;    // "0L1": kind 0, a 20 x 20 square with its outline
constexpr uint16_t kImgSlab = 1;    // "0L7": kind 7, 30 x 10, no outline (picked by its box)
constexpr uint16_t kImgStart = 2;   // "9": the start marker
constexpr uint16_t kImgFinish = 3;  // "23": the finish marker
constexpr uint16_t kImgFist = 4;    // "ADV5": kind 2, 16 x 24 with its outline
// Kinds whose image the fixture does not have get image 0 (an unfound name).

constexpr int kLampSize = 20;
constexpr int kSlabW = 30, kSlabH = 10;

inline KvtImage boxImage(const std::string& name, int w, int h, uint8_t colour, bool outline,
                         uint8_t outlineClass = 1) {
    KvtImage im;
    im.name = name;
    im.width = w;
    im.height = h;
    im.pixels.assign(size_t(w) * h, colour);
    im.pixels[0] = 0;  // the top-left pixel is the image's see-through colour
    if (outline) {
        im.hasOutline = true;
        im.outlineClass = outlineClass;
        im.outline = {
            {0, 0}, {uint16_t(w - 1), 0}, {uint16_t(w - 1), uint16_t(h - 1)}, {0, uint16_t(h - 1)}};
    }
    return im;
}

inline void writeImageFiles(const std::string& dir) {
    KvtFile level1;
    level1.images = {boxImage("0L1", kLampSize, kLampSize, 14, true, 5),
                     boxImage("0L7", kSlabW, kSlabH, 6, false), boxImage("9", 10, 20, 2, true, 1),
                     boxImage("23", 12, 12, 4, true, 2), boxImage("ADV5", 16, 24, 5, true, 3)};
    writeKvt(dir + "/level1.kvt", level1);
    const char* others[] = {"fire.kvt", "ball.kvt", "debhero.kvt", "level1a.kvt"};
    for (const char* name : others) {
        KvtFile f;
        f.images = {boxImage("X" + std::string(name).substr(0, 3), 8, 8, 1, false)};
        writeKvt(dir + "/" + name, f);
    }
}

inline LevelRecord defaultRecord() {
    LevelRecord r;
    std::memset(&r, 0, sizeof r);
    r.startX = 160;
    r.finishX = 50;
    r.backColour = 8;
    r.boundLeft = -200;
    r.boundTop = -200;
    r.boundRight = 200;
    r.boundBottom = 200;
    return r;
}

inline PlacedObject placed(int16_t x, int16_t y, uint8_t kind, uint16_t image) {
    PlacedObject o{};
    o.x = x;
    o.y = y;
    o.kind = kind;
    o.image = image;
    return o;
}

inline void addObject(LevelRecord& r, const PlacedObject& o) { r.objects[r.objectCount++] = o; }

inline std::vector<uint8_t> recordBytes(const LevelRecord& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Record n of a level file's bytes (empty when the file is shorter).
inline std::vector<uint8_t> recordAt(const std::vector<uint8_t>& file, size_t n) {
    const size_t size = sizeof(LevelRecord);
    if (file.size() < (n + 1) * size) return {};
    return std::vector<uint8_t>(file.begin() + n * size, file.begin() + (n + 1) * size);
}

// Where the editor's buttons sit: x, and y as an offset from the bottom of the work area.
struct BarPoint {
    int x, dy;
};
constexpr BarPoint kLevel{15, 8}, kObject{100, 8}, kDelete{280, 8}, kBars{248, 7}, kHelp{185, 22},
    kStart{235, 22}, kFinish{285, 23}, kExit{25, 23}, kUpLeft{20, 8}, kDownRight{160, 8},
    kHelpButton{150, 22};

// A script built step by step, each action a little later than the one before.
class EditorScript {
public:
    explicit EditorScript(bool mode200 = false)
        : vb_(mode200 ? 159 : 190), cursorY_(mode200 ? 99 : 119), hostY_(cursorY_) {}

    int vb() const { return vb_; }
    uint64_t now() const { return t_; }
    void wait(uint64_t ms) { t_ += ms; }

    // Moves the program's cursor to (x, y). The mouse service drops the motion of an event
    // when its last motion counter on that axis was 0 (as it is after the driver is hooked,
    // and whenever the host pointer is back at the place where it was hooked), so such an
    // axis first gets a one-pixel move of its own that only sets the counter.
    void moveTo(int x, int y) {
        bool primeX = counterX_ == 0 && x != cursorX_, primeY = counterY_ == 0 && y != cursorY_;
        if (primeX || primeY) {
            pointerBy(primeX ? (hostX_ > 159 ? -1 : 1) : 0, primeY ? (hostY_ > 99 ? -1 : 1) : 0);
            t_ += kGap;
        }
        pointerBy(x - cursorX_, y - cursorY_);
        cursorX_ = x;
        cursorY_ = y;
        t_ += kGap;
    }
    void buttons(uint8_t b) {
        buttonsNow(b);
        t_ += kGap;
    }
    void buttonsNow(uint8_t b) {
        ScriptStep s;
        s.atMs = t_;
        s.kind = ScriptStep::Buttons;
        s.buttons = b;
        steps_.push_back(s);
    }
    void leftClick(int x, int y) { click(x, y, 1); }
    // A right button pressed and let go at one moment: the editor sees only the release.
    void instantRightClick(int x, int y) {
        moveTo(x, y);
        buttonsNow(2);
        buttons(0);
    }
    void rightClick(int x, int y) { click(x, y, 2); }
    void clickBar(BarPoint p, int times = 1) {
        for (int i = 0; i < times; ++i) leftClick(p.x, vb_ + p.dy);
    }
    void keyDown(uint16_t code) {
        keyEvent(ScriptStep::KeyDown, code);
        t_ += kGap;
    }
    void keyUp(uint16_t code) {
        keyEvent(ScriptStep::KeyUp, code);
        t_ += kGap;
    }
    void key(uint16_t code) {
        keyEvent(ScriptStep::KeyDown, code);
        t_ += kGap;
        keyEvent(ScriptStep::KeyUp, code);
        t_ += kGap;
    }
    void capture(const std::string& path) {
        ScriptStep s;
        s.atMs = t_;
        s.kind = ScriptStep::Capture;
        s.path = path;
        steps_.push_back(s);
        t_ += kGap;
    }
    void call(std::function<void()> fn) {
        callNow(std::move(fn));
        t_ += kGap;
    }
    // Runs at the same moment as the next step, before it (steps of one moment keep their
    // order).
    void callNow(std::function<void()> fn) {
        ScriptStep s;
        s.atMs = t_;
        s.kind = ScriptStep::Call;
        s.fn = std::move(fn);
        steps_.push_back(s);
    }
    // Esc pressed, held and let go: the editor saves and ends.
    void escape(uint64_t holdMs = 300) {
        keyEvent(ScriptStep::KeyDown, keyByName("Esc"));
        t_ += holdMs;
        keyEvent(ScriptStep::KeyUp, keyByName("Esc"));
        t_ += kGap;
    }
    const std::vector<ScriptStep>& steps() const { return steps_; }

private:
    static constexpr uint64_t kGap = 100;

    // Moves the host's pointer, whose travel from where it started is the driver's motion
    // counter on each axis.
    void pointerBy(int dx, int dy) {
        if (dx == 0 && dy == 0) return;
        hostX_ += dx;
        hostY_ += dy;
        counterX_ = uint16_t(counterX_ + dx);
        counterY_ = uint16_t(counterY_ + dy);
        ScriptStep s;
        s.atMs = t_;
        s.kind = ScriptStep::MouseTo;
        s.x = hostX_;
        s.y = hostY_;
        steps_.push_back(s);
    }
    void keyEvent(ScriptStep::Kind kind, uint16_t code) {
        ScriptStep s;
        s.atMs = t_;
        s.kind = kind;
        s.key = code;
        steps_.push_back(s);
    }
    void click(int x, int y, uint8_t b) {
        moveTo(x, y);
        buttons(b);
        buttons(0);
    }

    int vb_;
    // The program's cursor and the host's pointer both start at the screen's centre.
    int cursorX_ = 159, cursorY_;
    int hostX_ = 159, hostY_;
    uint16_t counterX_ = 0, counterY_ = 0;
    uint64_t t_ = 1000;  // the editor is up well before this
    std::vector<ScriptStep> steps_;
};

// A temporary directory with the fixture image files, removed afterwards.
class EditorRun {
public:
    EditorRun() {
        char tmpl[] = "/tmp/editor_test_XXXXXX";
        dir_ = mkdtemp(tmpl);
        writeImageFiles(dir_);
    }
    ~EditorRun() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    RunResult run(const EditorScript& script, std::vector<std::string> extraArgs = {},
                  const MachineConfig& config = {}) {
        ScriptedRun r;
        r.config = config;
        r.args = {"-e", "-n"};
        r.args.insert(r.args.end(), extraArgs.begin(), extraArgs.end());
        r.workDir = dir_;
        r.script = script.steps();
        r.timeLimitMs = script.now() + 60000;
        return runScripted(r, programMain);
    }
    std::vector<uint8_t> levelFile() const { return readBytes(path("game.lvl")); }

private:
    std::string dir_;
};

}  // namespace editortest

namespace editortest {

// The program ended in order: no signal, exit code 0.
inline void expectCleanRun(const RunResult& r) {
    EXPECT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The palette index of a pixel of the displayed page (read in the program's process).
inline uint8_t shownPixel(int x, int y) {
    const uint16_t offset = uint16_t(vgaDisplayedStart() + y * 80 + x / 4);
    return vgaPlane(x & 3)[offset];
}

// How many pixels of a rectangle of the displayed page (corners included) have a colour.
inline int countShown(int x1, int y1, int x2, int y2, uint8_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += shownPixel(x, y) == colour;
    return n;
}

// Findings written by the program's process at script steps, read by the test afterwards.
class Findings {
public:
    explicit Findings(std::string path) : path_(std::move(path)) {}
    void note(const std::string& key, long value) const {
        std::ofstream f(path_, std::ios::app);
        f << key << ' ' << value << '\n';
    }
    std::map<std::string, long> read() const {
        std::map<std::string, long> m;
        std::ifstream f(path_);
        std::string key;
        long value;
        while (f >> key >> value) m[key] = value;
        return m;
    }

private:
    std::string path_;
};

}  // namespace editortest
