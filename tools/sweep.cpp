// Sweeps the hero over every placed object of every level of a level file, through the
// game's own hero step and outline test, and lists the spots where the outlines play him
// false:
//   sinks   he falls through a top surface that is drawn under his feet
//   deep    he stands more than a few pixels down inside a top surface
//   high    he stands on nothing that is drawn, above the surface
//   side    falling or jumping against a side, he stays standing on the side in mid-air
//   inside  walking, falling or jumping against it, his body ends up inside the object
// A fist is swept in both frames, retracted and extended. For each level it also says how
// far short of the things standing on the floor a hero walking into them stops.
//
//   sweep <game.lvl> <data directory> [level [object]]
//
// The data directory holds the five image files of the game. Each finding names the level,
// the object (its index, kind and position) and the hero's world position.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/hero.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "level_file.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

constexpr uint8_t kUp = 0x48, kLeft = 0x4B, kRight = 0x4D;

// Which pixels of an image its outline encloses (even-odd rule at pixel centres): what the
// player takes for the object's body.
struct Shape {
    int w = 0, h = 0;
    std::vector<bool> in;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && in[size_t(y * w + x)];
    }
    // The first enclosed row of column x, or h when the column is empty.
    int top(int x) const {
        for (int y = 0; y < h; ++y)
            if (at(x, y)) return y;
        return h;
    }
};

Shape shapeOf(uint16_t image) {
    Shape s;
    s.w = imageWidth(image), s.h = imageHeight(image);
    s.in.assign(size_t(s.w * s.h), false);
    const ImageRecord* r = imageRecord(image);
    if (!r || !(r->flags & kHasOutline) || r->pointCount < 3) return s;
    int n = r->pointCount;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            bool inside = false;
            for (int k = 0, j = n - 1; k < n; j = k++) {
                double xk = r->outline[2 * k], yk = r->outline[2 * k + 1];
                double xj = r->outline[2 * j], yj = r->outline[2 * j + 1];
                if ((yk > py) != (yj > py) && px < (xj - xk) * (py - yk) / (yj - yk) + xk)
                    inside = !inside;
            }
            s.in[size_t(y * s.w + x)] = inside;
        }
    return s;
}

LevelRecord level;     // the level as the file holds it
bool tracing = false;  // print every update of every trial
std::map<uint16_t, Shape> shapes;

const Shape& shape(uint16_t image) {
    auto it = shapes.find(image);
    if (it == shapes.end()) it = shapes.emplace(image, shapeOf(image)).first;
    return it->second;
}

// The hero, his world position and the level as it stands at the start of a trial.
void placeHero(int wx, int wy, bool faceRight) {
    currentLevel = level;
    scrollX = int16_t(wx - 140), scrollY = int16_t(wy - 80);
    heroX = 140, heroY = 80;
    heroImage = heroImages[(faceRight ? kHeroWalkRight : kHeroWalkLeft) + 2];
    facingRight = faceRight, facingLeft = !faceRight;
    walkFrame = 2, walkHold = 0;
    onGround = headBlocked = jumping = hitActive = false;
    standingOn = -1;
    jumpSpeed = jumpStep = 0;
    liftFromY = landedAtY = -1;
    levelDone = false;
    for (int k = 0; k < 256; ++k) KeyStateTable[k] = 0;
}

// The object that the hero's body above the knees overlaps by more than a sliver, or -1.
int bodyInside() {
    const int hx = heroWorldX(), hy = heroWorldY();
    for (int i = 0; i < std::min<int>(currentLevel.objectCount, kMaxObjects); ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (o.kind == kWaterFly) continue;
        const Shape& s = shape(o.image);
        int deep = 0;
        for (int x = hx + 14; x < hx + 26; x += 2)
            for (int y = hy + 6; y < hy + 34; y += 2)
                if (s.at(x - o.x, y - o.y)) ++deep;
        if (deep >= 6) return i;
    }
    return -1;
}

void update() {
    pokew(0x0040, 0x006C, uint16_t(peekw(0x0040, 0x006C) + 1));
    heroStep();
    if (tracing)
        std::printf("  x %d y %d ground %d on %d jumping %d inside %d\n", heroWorldX(),
                    heroWorldY(), onGround, standingOn, jumping, bodyInside());
}

bool standing() { return onGround && !jumping; }

// Whether any object encloses a pixel under the hero's feet (x + 12 + inset ..
// x + 28 - inset) in rows y0..y1.
bool covered(int hx, int y0, int y1, int inset = 0) {
    for (int i = 0; i < std::min<int>(level.objectCount, kMaxObjects); ++i) {
        const PlacedObject& o = level.objects[i];
        if (o.kind == kWaterFly) continue;
        const Shape& s = shape(o.image);
        for (int x = hx + 12 + inset; x <= hx + 28 - inset; ++x)
            for (int y = y0; y <= y1; ++y)
                if (s.at(x - o.x, y - o.y)) return true;
    }
    return false;
}

struct Finding {
    std::string what;
    int from, to;  // world x (or y) range
    int y;
};

std::string name(int i) {
    const PlacedObject& o = level.objects[i];
    const ObjectKindRow* row = kindRow(o.kind);
    return std::to_string(i) + " " + (row ? row->textName : "?") + " " + std::to_string(o.x) + "," +
           std::to_string(o.y);
}

// Dropped from above onto object i at every column its top spans.
void sweepTop(int i, std::vector<std::string>& out) {
    const PlacedObject& o = level.objects[i];
    const Shape& s = shape(o.image);
    std::string last;
    int runFrom = 0, runTo = 0;
    auto flush = [&] {
        if (!last.empty())
            out.push_back(last + " at x " + std::to_string(runFrom) + ".." + std::to_string(runTo));
        last.clear();
    };
    for (int hx = o.x - 16; hx <= o.x + s.w - 24; ++hx) {
        // Only columns where this object's own top is what the feet meet first.
        int top = 1 << 20;
        for (int x = hx + 12; x <= hx + 28; ++x)
            if (s.top(x - o.x) < s.h) top = std::min(top, o.y + s.top(x - o.x));
        if (top == 1 << 20) continue;
        if (covered(hx, top - 50, top - 1)) continue;  // something else lies on it
        std::string what;
        for (int parity = 0; parity < 2 && what.empty(); ++parity) {
            placeHero(hx, top - 50 - 24 - parity, true);
            for (int u = 0; u < 40 && !standing(); ++u) update();
            int feet = heroWorldY() + 50;
            if (!standing() || standingOn != i) {
                if (standing() && standingOn >= 0 && feet <= top + 6) continue;  // a neighbour
                what = feet > top + 20 ? "sinks" : "";
                if (what.empty() && standing() && feet < top - 4) what = "high";
            } else if (feet > top + 6) {
                what = "deep " + std::to_string(feet - top);
            } else if (feet < top - 4) {
                what = "high " + std::to_string(top - feet);
            }
        }
        std::string kind = what.substr(0, what.find(' '));
        if (kind != last.substr(0, last.find(' ')) || hx != runTo + 1) {
            flush();
            if (!what.empty()) last = what, runFrom = hx;
        }
        runTo = hx;
    }
    flush();
}

// Against each side of object i, from above its top down to its bottom: falling while
// pressing towards it, and jumping again and again from the ground at its foot.
void sweepSides(int i, std::vector<std::string>& out) {
    const PlacedObject& o = level.objects[i];
    const Shape& s = shape(o.image);
    for (int side = 0; side < 2; ++side) {
        const bool fromLeft = side == 0;
        const uint8_t key = fromLeft ? kRight : kLeft;
        const int hx0 = fromLeft ? o.x - 56 : o.x + s.w + 16;
        int heldFrom = 1 << 20, heldTo = -(1 << 20), insideAt = 1 << 20;
        const int16_t savedBottom = level.boundBottom;
        for (int y0 = o.y - 70; y0 <= o.y + s.h - 50; y0 += 3) {
            placeHero(hx0, y0, fromLeft);
            KeyStateTable[key] = 1;
            if (tracing) std::printf(" trial %s from y %d\n", fromLeft ? "left" : "right", y0);
            bool jumpTrial = y0 > o.y + s.h - 53;  // at the foot: jump against it
            if (jumpTrial) {
                currentLevel.boundBottom = int16_t(y0 + 50);
                level.boundBottom = currentLevel.boundBottom;
            }
            int heldRun = 0;  // updates in a row held on the side: step-ups do not free him
            for (int u = 0; u < (jumpTrial ? 120 : 40); ++u) {
                KeyStateTable[kUp] = jumpTrial && u % 30 < 2;
                update();
                int hx = heroWorldX(), hy = heroWorldY();
                if (bodyInside() == i) insideAt = std::min(insideAt, hy);
                // held: standing on it with nothing drawn under the middle of his feet
                bool held = standing() && standingOn == i && !covered(hx, hy + 40, hy + 52, 5);
                heldRun = held ? heldRun + 1 : 0;
                if (heldRun >= 8) heldFrom = std::min(heldFrom, hy), heldTo = std::max(heldTo, hy);
                if (hy > o.y + s.h + 60) break;
            }
            level.boundBottom = savedBottom;
        }
        const char* from = fromLeft ? "from the left" : "from the right";
        if (heldFrom != 1 << 20)
            out.push_back(std::string("side ") + from + ": held in mid-air at y " +
                          std::to_string(heldFrom) + ".." + std::to_string(heldTo));
        if (insideAt != 1 << 20)
            out.push_back(std::string("inside ") + from + ": the body enters it at y " +
                          std::to_string(insideAt));
    }
}

// Walking right on the floor into object i, where the hero stops: the gap between the
// right edge of his body and the left edge of the object's body, at the rows his side
// probe looks at, both bodies as their outlines enclose them. -1 when the object does not
// stand on the floor or does not stop him.
int wallGap(int i) {
    const PlacedObject& o = level.objects[i];
    const Shape& s = shape(o.image);
    if (o.y + s.h < level.boundBottom - 2 || s.w == 0) return -1;
    placeHero(o.x - 90, level.boundBottom - 50, true);
    KeyStateTable[kRight] = 1;
    int lastX = 1 << 20;
    for (int u = 0; u < 40 && heroWorldX() != lastX; ++u) lastX = heroWorldX(), update();
    KeyStateTable[kRight] = 0;
    const int hx = heroWorldX(), hy = heroWorldY();
    if (hx + 40 < o.x - 40 || hx > o.x) return -1;
    const Shape& hero = shape(heroImage);
    int gap = 1 << 20;
    for (int y = hy + 10; y <= hy + 30; ++y) {
        int heroRight = -1, objectLeft = 1 << 20;
        for (int x = 0; x < hero.w; ++x)
            if (hero.at(x, y - hy)) heroRight = hx + x;
        for (int x = s.w - 1; x >= 0; --x)
            if (s.at(x, y - o.y)) objectLeft = o.x + x;
        if (heroRight >= 0 && objectLeft != 1 << 20)
            gap = std::min(gap, objectLeft - heroRight - 1);
    }
    return gap == 1 << 20 ? -1 : gap;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: sweep <game.lvl> <data directory> [level [object]]\n");
        return 2;
    }
    machineReset(MachineConfig{});
    graphicsInit();
    setWorkBufferSize(65000);
    if (!allocWorkBuffer()) return 1;
    for (const char* f : kGameImageFiles) {
        if (uint8_t code = loadImageFile(std::string(argv[2]) + "/" + f)) {
            std::fprintf(stderr, "sweep: %s: %s\n", f, imageLoadMessage(code).c_str());
            return 1;
        }
    }
    findImagesByName();
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sweep: cannot open %s\n", argv[1]);
        return 1;
    }
    const int only = argc >= 4 ? std::atoi(argv[3]) : -1;
    const int onlyObject = argc == 5 ? std::atoi(argv[4]) : -1;  // and trace its trials
    tracing = onlyObject >= 0;
    int total = 0;
    for (int n = 0; in.read(reinterpret_cast<char*>(&level), sizeof level); ++n) {
        if (only >= 0 && n != only) continue;
        const LevelRecord saved = level;
        int found = 0;
        for (int i = 0; i < std::min<int>(level.objectCount, kMaxObjects); ++i) {
            const uint8_t k = level.objects[i].kind;
            if (k == kWaterFly || k == kEnemy) continue;  // they move; nobody stands on them
            if (onlyObject >= 0 && i != onlyObject) continue;
            // A fist is met in both of its frames: retracted as the level places it, and
            // extended after it has thrown the hero, who may come down beside it or on it.
            for (uint8_t frame = 0; frame < (k == kFist ? 2 : 1); ++frame) {
                std::vector<std::string> out;
                if (frame) level.objects[i].image = uint16_t(kindImage(k, frame));
                sweepTop(i, out);
                sweepSides(i, out);
                level = saved;
                for (const auto& f : out)
                    std::printf("level %d: %s%s: %s\n", n, name(i).c_str(),
                                frame ? " extended" : "", f.c_str());
                found += int(out.size());
            }
        }
        int gapFrom = 1 << 20, gapTo = -1;
        for (int i = 0; i < std::min<int>(level.objectCount, kMaxObjects); ++i) {
            if (onlyObject >= 0 && i != onlyObject) continue;
            const int gap = wallGap(i);
            level = saved;
            if (gap >= 0) gapFrom = std::min(gapFrom, gap), gapTo = std::max(gapTo, gap);
        }
        if (gapTo >= 0)
            std::printf(
                "level %d: walking into what stands on the floor, he stops %d to %d pixels "
                "short of it\n",
                n, gapFrom, gapTo);
        std::printf("level %d: %d finding%s\n", n, found, found == 1 ? "" : "s");
        total += found;
    }
    std::printf("%d findings\n", total);
    return 0;
}
