// Draws the game's pictures: the sprite sheets, the lake picture and the scrolling
// background, as indexed PNG files in assets/art/, and writes assets/sprites.txt, the
// manifest that says where each named image lies on its sheet, its flags and its collision
// outline. Everything is computed from fixed numbers, so running it again gives the same
// files byte for byte.
//
//   drawart <assets directory>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "font_text.h"
#include "game/object_kinds.h"
#include "indexed_png.h"

namespace {

// ---------------------------------------------------------------------------------------
// Palette. 0-16 are the library's fixed colours; 32-159 the sprite colours (16 ramps of 8
// shades, dark to light); 160-239 the scenery colours of the lake picture and the
// background (10 ramps of 8). The rest follow the library's colour ramp.
// ---------------------------------------------------------------------------------------
enum Ramp {
    Skin,
    Red,
    Orange,
    Gold,
    Green,
    Forest,
    Cyan,
    Blue,
    Purple,
    Pink,
    Wood,
    Grey,
    Steel,
    Sand,
    Cream,
    Brick
};
enum Scene { Sky, Cloud, FarHill, NearHill, City, Light, Water, Earth, Sunset, Pine };

struct Rgb {
    double r, g, b;
};
const Rgb kSpriteDark[16] = {{20, 9, 5},  {18, 2, 3},  {22, 8, 0},   {20, 14, 0},
                             {3, 14, 3},  {1, 8, 4},   {0, 12, 16},  {2, 4, 18},
                             {10, 3, 18}, {20, 4, 14}, {11, 6, 2},   {6, 6, 7},
                             {6, 8, 12},  {16, 12, 6}, {22, 20, 16}, {16, 5, 3}};
const Rgb kSpriteLight[16] = {{63, 52, 42}, {63, 30, 28}, {63, 50, 20}, {63, 63, 36},
                              {40, 63, 30}, {22, 44, 22}, {40, 63, 63}, {36, 48, 63},
                              {50, 36, 63}, {63, 42, 58}, {48, 34, 18}, {58, 58, 58},
                              {44, 52, 60}, {63, 56, 40}, {63, 63, 60}, {58, 32, 22}};
const Rgb kSceneDark[10] = {{6, 14, 34}, {34, 38, 48}, {14, 22, 36}, {4, 18, 8},   {10, 8, 20},
                            {40, 30, 6}, {3, 12, 26},  {14, 9, 4},   {40, 14, 10}, {2, 10, 6}};
const Rgb kSceneLight[10] = {{36, 50, 63}, {63, 63, 63}, {34, 44, 50}, {26, 48, 20}, {30, 28, 42},
                             {63, 62, 36}, {30, 46, 58}, {42, 34, 20}, {63, 52, 30}, {14, 32, 16}};

uint8_t sc(int ramp, int shade) { return uint8_t(32 + ramp * 8 + std::clamp(shade, 0, 7)); }
uint8_t bg(int ramp, int shade) { return uint8_t(160 + ramp * 8 + std::clamp(shade, 0, 7)); }
const uint8_t kInk = sc(Grey, 0);  // the dark edge drawn round every sprite

void buildPalette(uint8_t* pal) {
    static const uint8_t base[17][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {32, 32, 32}, {12, 12, 12}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}, {0, 0, 0}};
    for (int i = 0; i < 17; ++i)
        for (int c = 0; c < 3; ++c) pal[3 * i + c] = base[i][c];
    auto put = [&](int i, int r, int g, int b) {
        pal[3 * i] = uint8_t(r), pal[3 * i + 1] = uint8_t(g), pal[3 * i + 2] = uint8_t(b);
    };
    // The library's ramp, for the colours that neither range claims.
    for (int i = 17; i < 256; ++i) {
        if (i <= 80)
            put(i, 63, i - 17, 0);
        else if (i <= 112)
            put(i, 63 - (i - 81), 63, i - 81);
        else if (i <= 145)
            put(i, 32, 63, 32 - (i - 113));
        else if (i <= 209)
            put(i, 32, 63 - (i - 146), i - 146);
        else if (i <= 242)
            put(i, 32 - (i - 210), 0, 63);
        else
            put(i, int(std::lround(3.3 * (16 - (i - 243)))),
                int(std::lround(3.3 * (16 - (i - 243)))), int(std::lround(3.3 * (16 - (i - 243)))));
    }
    auto ramp = [&](int first, const Rgb& d, const Rgb& l) {
        for (int s = 0; s < 8; ++s) {
            double t = s / 7.0;
            put(first + s, int(std::lround(d.r + (l.r - d.r) * t)),
                int(std::lround(d.g + (l.g - d.g) * t)), int(std::lround(d.b + (l.b - d.b) * t)));
        }
    };
    for (int r = 0; r < 16; ++r) ramp(32 + 8 * r, kSpriteDark[r], kSpriteLight[r]);
    for (int r = 0; r < 10; ++r) ramp(160 + 8 * r, kSceneDark[r], kSceneLight[r]);
}

// ---------------------------------------------------------------------------------------
// Canvas: one sprite, colour 0 transparent.
// ---------------------------------------------------------------------------------------
struct Canvas {
    int w, h;
    std::vector<uint8_t> p;
    std::vector<uint8_t> mask;  // collision shape, when it differs from the pixels
    Canvas(int w_, int h_) : w(w_), h(h_), p(size_t(w_) * h_, 0) {}
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t get(int x, int y) const { return in(x, y) ? p[size_t(y) * w + x] : 0; }
    void set(int x, int y, uint8_t c) {
        if (in(x, y)) p[size_t(y) * w + x] = c;
    }
    void rect(int x0, int y0, int x1, int y1, uint8_t c) {  // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    // Filled ellipse, shaded from a highlight at the upper left when ramp >= 0.
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c, int ramp = -1,
                 int hiShade = 7, int loShade = 2, bool scene = false) {
        for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
            for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy > 1.0) continue;
                if (ramp < 0) {
                    set(x, y, c);
                    continue;
                }
                double lx = dx + 0.45, ly = dy + 0.5;
                double d = std::sqrt(lx * lx + ly * ly) / 1.9;
                int s = int(std::lround(hiShade - (hiShade - loShade) * std::min(1.0, d)));
                set(x, y, scene ? bg(ramp, s) : sc(ramp, s));
            }
    }
    void poly(const std::vector<std::pair<double, double>>& pts, uint8_t c) {
        double ymin = 1e9, ymax = -1e9;
        for (auto& q : pts) ymin = std::min(ymin, q.second), ymax = std::max(ymax, q.second);
        for (int y = int(std::floor(ymin)); y <= int(std::ceil(ymax)); ++y) {
            double yc = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < pts.size(); ++i) {
                auto a = pts[i], b = pts[(i + 1) % pts.size()];
                if ((a.second <= yc) != (b.second <= yc))
                    xs.push_back(a.first +
                                 (yc - a.second) * (b.first - a.first) / (b.second - a.second));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = int(std::ceil(xs[i] - 0.5)); x <= int(std::floor(xs[i + 1] - 0.5));
                     ++x)
                    set(x, y, c);
        }
    }
    void line(double x0, double y0, double x1, double y1, double r, uint8_t c) {
        double len = std::hypot(x1 - x0, y1 - y0);
        int n = std::max(1, int(len * 2));
        for (int i = 0; i <= n; ++i) {
            double t = double(i) / n;
            ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, r, c);
        }
    }
    // The dark edge: every empty pixel next to a drawn one.
    void ink() {
        std::vector<uint8_t> q = p;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (get(x, y)) continue;
                if (get(x - 1, y) || get(x + 1, y) || get(x, y - 1) || get(x, y + 1))
                    q[size_t(y) * w + x] = kInk;
            }
        p = q;
    }
    Canvas mirrored() const {
        Canvas m(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.set(w - 1 - x, y, get(x, y));
        if (!mask.empty()) {
            m.mask.assign(mask.size(), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    m.mask[size_t(y) * w + (w - 1 - x)] = mask[size_t(y) * w + x];
        }
        return m;
    }
    void remap(const std::function<uint8_t(uint8_t)>& f) {
        for (auto& c : p)
            if (c) c = f(c);
    }
    // Keeps the current pixels as the collision shape.
    void keepMask() { mask = p; }
};

// ---------------------------------------------------------------------------------------
// Collision outlines: the boundary of the shape traced along pixel edges, simplified until
// it has at most 24 corners, then closed with a copy of its first point (25 on disk), so
// that every edge of the shape takes part in the collision test.
// ---------------------------------------------------------------------------------------
using Pt = std::pair<int, int>;

std::vector<Pt> traceBoundary(const Canvas& c) {
    const std::vector<uint8_t>& m = c.mask.empty() ? c.p : c.mask;
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < c.w && y < c.h && m[size_t(y) * c.w + x] != 0;
    };
    // The largest connected part decides; start at its top-left pixel.
    std::vector<int> comp(m.size(), -1);
    int best = -1, bestSize = 0, bestStart = -1;
    for (int i = 0, id = 0; i < int(m.size()); ++i) {
        if (!m[i] || comp[i] >= 0) continue;
        std::vector<int> stack{i};
        comp[i] = id;
        int size = 0, start = i;
        while (!stack.empty()) {
            int k = stack.back();
            stack.pop_back();
            ++size;
            start = std::min(start, k);
            int x = k % c.w, y = k / c.w;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int d = 0; d < 4; ++d)
                if (inside(nx[d], ny[d]) && comp[size_t(ny[d]) * c.w + nx[d]] < 0) {
                    comp[size_t(ny[d]) * c.w + nx[d]] = id;
                    stack.push_back(ny[d] * c.w + nx[d]);
                }
        }
        if (size > bestSize) best = id, bestSize = size, bestStart = start;
        ++id;
    }
    std::vector<Pt> out;
    if (best < 0) return out;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < c.w && y < c.h && comp[size_t(y) * c.w + x] == best;
    };
    int sx = bestStart % c.w, sy = bestStart / c.w;
    int cx = sx, cy = sy, dx = 1, dy = 0;
    for (int steps = 0; steps < 4 * (c.w + 1) * (c.h + 1); ++steps) {
        // The two pixels ahead of the corner, left and right of the heading.
        int alx, aly, arx, ary;
        if (dx == 1)
            alx = cx, aly = cy - 1, arx = cx, ary = cy;
        else if (dy == 1)
            alx = cx, aly = cy, arx = cx - 1, ary = cy;
        else if (dx == -1)
            alx = cx - 1, aly = cy, arx = cx - 1, ary = cy - 1;
        else
            alx = cx - 1, aly = cy - 1, arx = cx, ary = cy - 1;
        int ndx, ndy;
        if (in(alx, aly))
            ndx = dy, ndy = -dx;  // turn left
        else if (in(arx, ary))
            ndx = dx, ndy = dy;  // straight on
        else
            ndx = -dy, ndy = dx;  // turn right
        if (steps > 0 && cx == sx && cy == sy && ndx == 1 && ndy == 0) break;
        if (ndx != dx || ndy != dy || out.empty()) out.push_back({cx, cy});
        dx = ndx, dy = ndy;
        cx += dx, cy += dy;
    }
    return out;
}

double pointLineDistance(Pt p, Pt a, Pt b) {
    double vx = b.first - a.first, vy = b.second - a.second;
    double wx = p.first - a.first, wy = p.second - a.second;
    double l2 = vx * vx + vy * vy;
    if (l2 == 0) return std::hypot(wx, wy);
    double t = std::clamp((wx * vx + wy * vy) / l2, 0.0, 1.0);
    return std::hypot(wx - t * vx, wy - t * vy);
}

void simplifyRun(const std::vector<Pt>& pts, size_t a, size_t b, double eps,
                 std::vector<bool>& keep) {
    if (b <= a + 1) return;
    double worst = -1;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
        double d = pointLineDistance(pts[i], pts[a], pts[b]);
        if (d > worst) worst = d, at = i;
    }
    if (worst > eps) {
        keep[at] = true;
        simplifyRun(pts, a, at, eps, keep);
        simplifyRun(pts, at, b, eps, keep);
    }
}

std::vector<Pt> outlineOf(const Canvas& c) {
    std::vector<Pt> ring = traceBoundary(c);
    if (ring.size() < 3) return {};
    // Split the ring at its first corner and at the corner farthest from it.
    size_t far = 0;
    double fd = -1;
    for (size_t i = 0; i < ring.size(); ++i) {
        double d = std::hypot(ring[i].first - ring[0].first, ring[i].second - ring[0].second);
        if (d > fd) fd = d, far = i;
    }
    std::vector<Pt> pts = ring;
    pts.push_back(ring[0]);
    for (double eps = 1.2;; eps += 0.35) {
        std::vector<bool> keep(pts.size(), false);
        keep[0] = keep[far] = keep[pts.size() - 1] = true;
        simplifyRun(pts, 0, far, eps, keep);
        simplifyRun(pts, far, pts.size() - 1, eps, keep);
        std::vector<Pt> out;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (keep[i]) out.push_back(pts[i]);
        if (out.size() <= 24) {
            out.push_back(out[0]);
            return out;
        }
    }
}

std::vector<Pt> boxOutline(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// ---------------------------------------------------------------------------------------
// Sheets and the manifest.
// ---------------------------------------------------------------------------------------
struct Entry {
    std::string name;
    Canvas pic;
    std::string flags;  // "outline", "expand", "packed", separated by commas
    std::vector<Pt> outline;
    int outlineClass;
    int x = 0, y = 0;  // place on the sheet
};

struct Sheet {
    std::string file;  // image-container file made from it
    std::string png;   // sheet file name in art/
    int first, last;   // colour range the file declares
    std::vector<Entry> entries;
};

// The editor draws the outline of the object it places or has selected in XOR with the
// ink of the image's outline class, over the level's plain colour and the objects' own
// pixels. Class 3 (ink 13) turns each plain colour the levels use (0 to 6) into a bright
// one far from it and each sprite colour into the neighbouring ramp, three or more shades
// away, so that outline shows on every background; the images the objects are placed
// with take it.
bool placedByTheEditor(const std::string& name) {
    for (int kind = 0; kind < kKindCount; ++kind)
        if (placedImageName(uint8_t(kind)) == name) return true;
    return false;
}

void add(Sheet& s, const std::string& name, const Canvas& pic, const std::string& flags,
         int outlineClass = 1, std::vector<Pt> outline = {}) {
    if (placedByTheEditor(name)) outlineClass = 3;
    Entry e{name, pic, flags, std::move(outline), outlineClass};
    // The top-left pixel is the image's transparent colour: keep it 0.
    e.pic.set(0, 0, 0);
    if (!e.pic.mask.empty()) e.pic.mask[0] = 0;
    if (e.outline.empty() && flags.find("outline") != std::string::npos) e.outline = outlineOf(pic);
    s.entries.push_back(std::move(e));
}

// Lays the entries out in rows, each image with a free column and row of colour 0 round it
// so that the sheet can be read and edited in any paint program.
IndexedImage layout(Sheet& s, const uint8_t* palette, int sheetWidth) {
    for (auto& e : s.entries) sheetWidth = std::max(sheetWidth, e.pic.w + 2);
    int x = 1, y = 1, rowH = 0;
    for (auto& e : s.entries) {
        if (x + e.pic.w + 1 > sheetWidth) x = 1, y += rowH + 2, rowH = 0;
        e.x = x, e.y = y;
        x += e.pic.w + 2;
        rowH = std::max(rowH, e.pic.h);
    }
    IndexedImage img;
    img.width = sheetWidth;
    img.height = y + rowH + 1;
    img.pixels.assign(size_t(img.width) * img.height, 0);
    std::copy(palette, palette + 768, img.palette);
    for (auto& e : s.entries)
        for (int yy = 0; yy < e.pic.h; ++yy)
            for (int xx = 0; xx < e.pic.w; ++xx)
                img.pixels[size_t(e.y + yy) * img.width + e.x + xx] = e.pic.get(xx, yy);
    return img;
}

// ---------------------------------------------------------------------------------------
// The hero: about 40 x 50, facing right; feet at the bottom rows, body inside x 8..34.
// ---------------------------------------------------------------------------------------
struct Pose {
    double frontFootX, frontFootY, backFootX, backFootY;  // feet
    double frontHandX, frontHandY, backHandX, backHandY;  // hands
    double bob;                                           // body raised by this much
};

Canvas drawHero(const Pose& q) {
    Canvas c(40, 50);
    double b = q.bob;
    const double hipY = 33 - b, shY = 22 - b;
    // back arm and leg, darker, behind the body
    c.line(17, hipY, q.backFootX, q.backFootY - 3, 2.6, sc(Steel, 1));
    c.ellipse(q.backFootX + 1.5, q.backFootY - 1.5, 3.6, 2.2, sc(Wood, 1));
    c.line(20, shY + 1, q.backHandX, q.backHandY, 2.0, sc(Blue, 1));
    c.ellipse(q.backHandX, q.backHandY, 2.2, 2.2, sc(Skin, 3));
    // body: jacket with a gold stripe
    c.ellipse(20.5, 28 - b, 7.5, 9, 0, Blue, 6, 1);
    c.rect(14, int(30 - b), 27, int(31 - b), sc(Gold, 6));
    // front leg
    c.line(22, hipY, q.frontFootX, q.frontFootY - 3, 2.8, sc(Steel, 3));
    c.ellipse(q.frontFootX + 1.5, q.frontFootY - 1.5, 3.8, 2.3, 0, Wood, 6, 2);
    // head with a red cap and its peak to the front
    c.ellipse(21, 12 - b, 8, 8, 0, Skin, 7, 3);
    c.ellipse(20, 8 - b, 8.3, 5, 0, Red, 7, 2);
    c.rect(12, int(9 - b), 29, int(10 - b), sc(Red, 3));
    c.rect(24, int(9 - b), 32, int(10 - b), sc(Red, 5));
    c.set(25, int(13 - b), sc(Cream, 7));
    c.set(26, int(13 - b), sc(Cream, 7));
    c.set(26, int(14 - b), kInk);
    c.set(27, int(13 - b), kInk);
    c.rect(24, int(17 - b), 27, int(17 - b), sc(Red, 2));  // mouth
    c.ellipse(29, 14.5 - b, 1.6, 1.6, sc(Skin, 5));        // nose
    // front arm
    c.line(21, shY + 1, q.frontHandX, q.frontHandY, 2.2, sc(Blue, 4));
    c.ellipse(q.frontHandX, q.frontHandY, 2.4, 2.4, 0, Skin, 7, 4);
    c.keepMask();
    c.ink();
    return c;
}

// Frozen by a shot: the hero turns to ice, in three stages of thawing.
Canvas frozenHero(const Canvas& hero, int stage) {
    Canvas c = hero;
    c.remap([&](uint8_t v) {
        if (v == kInk) return stage == 2 ? kInk : sc(Blue, 0);
        int shade = (v - 32) % 8;
        if (stage == 2 && (v - 32) / 8 == Red) return v;
        return sc(Cyan, std::min(7, shade + 1));
    });
    const int stars[3][6] = {{6, 6, 33, 12, 30, 40}, {4, 20, 34, 4, 8, 44}, {35, 22, 5, 34, 20, 2}};
    for (int i = 0; i < 3; ++i) {
        int x = stars[stage][2 * i], y = stars[stage][2 * i + 1];
        c.set(x, y, sc(Cream, 7));
        c.set(x - 1, y, sc(Cyan, 6));
        c.set(x + 1, y, sc(Cyan, 6));
        c.set(x, y - 1, sc(Cyan, 6));
        c.set(x, y + 1, sc(Cyan, 6));
    }
    return c;
}

// ---------------------------------------------------------------------------------------
// The enemy: about 40 x 60, facing right; his gun fires from row 35 past his right edge.
// ---------------------------------------------------------------------------------------
Canvas drawEnemy(int walk, int gun) {  // walk 0..2; gun 0 carried, 1 aiming, 2 firing
    Canvas c(40, 60);
    const double step[3][2] = {{-4, 4}, {0, 0}, {4, -4}};
    double fx = 20 + step[walk][0], bx = 20 + step[walk][1];
    double bob = walk == 1 ? 1 : 0;
    // legs with boots
    c.line(18, 42, bx - 1, 55, 3.0, sc(Purple, 1));
    c.ellipse(bx + 1, 57, 5, 2.6, sc(Grey, 1));
    c.line(22, 42, fx + 1, 55, 3.2, sc(Purple, 3));
    c.ellipse(fx + 3, 57, 5, 2.6, 0, Grey, 4, 1);
    // body armour
    c.ellipse(20, 32 - bob, 9.5, 12, 0, Purple, 6, 1);
    c.rect(11, int(39 - bob), 29, int(41 - bob), sc(Wood, 3));
    c.rect(19, int(39 - bob), 21, int(41 - bob), sc(Gold, 6));
    // head in a green helmet with a red visor
    c.ellipse(20, 13 - bob, 8, 8.5, 0, Forest, 7, 1);
    c.rect(18, int(12 - bob), 28, int(15 - bob), sc(Red, 6));
    c.rect(22, int(13 - bob), 27, int(13 - bob), sc(Gold, 7));
    c.rect(13, int(18 - bob), 27, int(20 - bob), sc(Grey, 3));  // chin guard
    c.keepMask();
    // the gun and the arm holding it
    if (gun == 0) {
        c.line(20, 27 - bob, 24, 36 - bob, 2.4, sc(Purple, 4));
        c.rect(19, int(35 - bob), 32, int(37 - bob), sc(Steel, 2));
        c.rect(30, int(34 - bob), 33, int(34 - bob), sc(Steel, 5));
    } else {
        c.line(20, 27, 28, 34, 2.4, sc(Purple, 4));
        c.rect(24, 33, 37, 37, sc(Steel, 3));
        c.rect(24, 33, 37, 33, sc(Steel, 6));
        c.rect(26, 37, 28, 40, sc(Steel, 1));
        if (gun == 2) {
            c.ellipse(38.5, 35, 2, 3, sc(Gold, 7));
            c.set(39, 32, sc(Orange, 6));
            c.set(39, 38, sc(Orange, 6));
        }
    }
    c.ink();
    return c;
}

// ---------------------------------------------------------------------------------------
// Small sprites.
// ---------------------------------------------------------------------------------------
Canvas drawFly(int wing) {
    Canvas c(20, 15);
    c.ellipse(6, 4 + wing, 5, 3, sc(Cyan, 7));
    c.ellipse(13, 4 - wing, 5, 3, sc(Cyan, 6));
    c.ellipse(10, 9, 6, 4, 0, Blue, 7, 2);
    c.ellipse(15, 8, 3, 3, 0, Cyan, 7, 3);
    c.set(16, 7, sc(Cream, 7));
    c.set(17, 7, kInk);
    c.line(4, 11, 2, 13, 0.6, sc(Blue, 1));
    c.keepMask();
    c.ink();
    return c;
}

// A water fly's bomb: a black ball with a burning fuse, dark and bright enough to read as
// a bomb against every sky while it falls from a fly hovering out of view.
Canvas drawBomb() {
    Canvas c(12, 12);
    c.ellipse(6, 7, 4.5, 4.5, sc(Grey, 0));
    c.ellipse(4.5, 5.5, 1.2, 1.2, sc(Grey, 5));
    c.set(7, 2, sc(Wood, 5));
    c.set(8, 1, sc(Wood, 5));
    c.rect(9, 0, 10, 1, sc(Gold, 7));
    c.set(11, 0, sc(Red, 7));
    c.set(9, 2, sc(Red, 7));
    c.ink();
    return c;
}

Canvas drawBubble() {
    Canvas c(12, 12);
    c.ellipse(6, 6, 5.5, 5.5, sc(Cyan, 6));
    c.ellipse(6, 6, 4.3, 4.3, sc(Cyan, 4));
    c.ellipse(6.5, 6.5, 3.2, 3.2, sc(Blue, 5));
    c.rect(3, 3, 4, 3, sc(Cream, 7));
    c.set(3, 4, sc(Cream, 7));
    return c;
}

Canvas drawShot() {  // flying right: a bright bolt with a fading tail
    Canvas c(15, 5);
    for (int x = 1; x < 14; ++x) c.set(x, 2, sc(x > 9 ? Gold : Orange, x / 2));
    c.rect(9, 1, 13, 3, sc(Gold, 6));
    c.rect(11, 2, 13, 2, sc(Cream, 7));
    c.set(14, 2, sc(Gold, 7));
    c.set(6, 1, sc(Orange, 4));
    c.set(6, 3, sc(Orange, 4));
    return c;
}

Canvas drawFlame(int f) {
    Canvas c(16, 20);
    const double sway[4] = {-1.5, 0.5, 1.5, -0.5};
    const double tall[4] = {0, 2, 1, 3};
    double s = sway[f], t = tall[f];
    c.poly({{2, 19}, {14, 19}, {13, 11}, {8 + s * 2, 1 + t}, {4, 9}}, sc(Red, 5));
    c.poly({{4, 19}, {12, 19}, {11, 12}, {8 + s, 5 + t}, {5, 12}}, sc(Orange, 6));
    c.poly({{6, 19}, {10, 19}, {10, 14}, {8 + s * 0.5, 9 + t}, {6, 14}}, sc(Gold, 7));
    c.ellipse(8, 18, 3, 1.5, sc(Cream, 7));
    return c;
}

Canvas drawExplosion(int f) {
    Canvas c(30, 30);
    const double r[4] = {6, 11, 14, 13};
    for (int k = 0; k < 10; ++k) {
        double a = k * 0.628 + f * 0.3;
        double len = r[f] * (k % 2 ? 0.75 : 1.05);
        c.line(15, 15, 15 + std::cos(a) * len, 15 + std::sin(a) * len, f == 3 ? 2.6 : 2.0,
               f == 3 ? sc(Grey, 3 + k % 3) : sc(Red, 5));
    }
    if (f < 3) {
        c.ellipse(15, 15, r[f] * 0.8, r[f] * 0.8, sc(Orange, 6));
        c.ellipse(15, 15, r[f] * 0.55, r[f] * 0.55, sc(Gold, 7));
        c.ellipse(15, 15, r[f] * 0.25, r[f] * 0.25, sc(Cream, 7));
    } else {
        for (int k = 0; k < 5; ++k)
            c.ellipse(9 + k * 3, 10 + (k % 2) * 8, 4, 4, sc(Grey, 4 + k % 3));
    }
    c.set(0, 0, 0);
    return c;
}

Canvas drawSpark(int f) {  // small fire pieces that complete the fire file's names
    Canvas c(12, 12);
    c.ellipse(6, 6, 2 + f * 0.8, 2 + f * 0.8, sc(Orange, 6));
    c.ellipse(6, 6, 1 + f * 0.4, 1 + f * 0.4, sc(Gold, 7));
    return c;
}

Canvas drawSmoke(int f) {
    Canvas c(16, 16);
    c.ellipse(6, 9, 4 + f * 0.4, 4 + f * 0.4, 0, Grey, 6 - f, 2);
    c.ellipse(10, 6, 3 + f * 0.4, 3 + f * 0.4, 0, Grey, 7 - f, 3);
    return c;
}

// ---------------------------------------------------------------------------------------
// Scenery and platforms.
// ---------------------------------------------------------------------------------------
Canvas drawSlab(int w) {
    Canvas c(w, 16);
    c.rect(1, 1, w - 2, 14, sc(Steel, 4));
    c.rect(1, 1, w - 2, 3, sc(Steel, 7));
    c.rect(1, 12, w - 2, 14, sc(Steel, 1));
    for (int x = 12; x < w - 4; x += 16) c.rect(x, 4, x, 11, sc(Steel, 2));
    for (int x = 5; x < w - 4; x += 16) c.set(x, 7, sc(Steel, 6));
    c.set(1, 1, 0);
    c.set(w - 2, 1, 0);
    c.ink();
    return c;
}

// The post is 12 wide, wider than the hero's side probes, so that he cannot walk through it.
Canvas drawLamp(bool lit) {  // standing on the left, light hanging to the right
    Canvas c(28, 80);
    c.rect(1, 74, 16, 78, sc(Grey, 2));
    c.rect(3, 12, 14, 74, sc(Grey, 4));
    c.rect(3, 12, 5, 74, sc(Grey, 6));
    c.rect(12, 12, 14, 74, sc(Grey, 2));
    c.line(10, 12, 14, 6, 1.5, sc(Grey, 4));
    c.line(14, 6, 20, 6, 1.5, sc(Grey, 4));
    c.poly({{16, 8}, {26, 8}, {24, 13}, {18, 13}}, sc(Grey, 3));
    c.rect(18, 13, 24, 15, sc(Gold, lit ? 7 : 5));
    if (lit) c.rect(19, 16, 23, 16, sc(Cream, 7));
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawHouse(int stage) {
    Canvas c(72, 64);
    // walls of sand-coloured brick
    c.rect(6, 26, 65, 62, sc(Sand, 5));
    for (int y = 28; y < 62; y += 5)
        for (int x = 6 + ((y / 5) % 2) * 5; x < 66; x += 10) c.rect(x, y, x, y + 3, sc(Sand, 3));
    for (int y = 30; y < 62; y += 5) c.rect(6, y, 65, y, sc(Sand, 3));
    // roof, chimney
    c.rect(50, 4, 56, 20, sc(Brick, 3));
    c.poly({{1, 28}, {36, 2}, {71, 28}}, sc(Brick, 5));
    c.poly({{1, 28}, {36, 2}, {36, 6}, {6, 28}}, sc(Brick, 7));
    // door and windows
    c.rect(31, 42, 41, 62, sc(Wood, 3));
    c.rect(32, 43, 40, 44, sc(Wood, 5));
    c.set(39, 53, sc(Gold, 7));
    auto window = [&](int x, bool broken) {
        c.rect(x, 34, x + 11, 45, sc(Wood, 2));
        c.rect(x + 1, 35, x + 10, 44, broken ? sc(Grey, 0) : sc(Gold, 7));
        c.rect(x + 5, 35, x + 6, 44, sc(Wood, 2));
        c.rect(x + 1, 39, x + 10, 40, sc(Wood, 2));
        if (broken)
            for (int k = 0; k < 4; ++k) c.set(x + 2 + k * 2, 36 + (k % 2) * 5, sc(Cyan, 6));
    };
    window(12, stage >= 2);
    window(48, stage >= 3);
    // damage: cracks, broken windows, a hole in the roof, fire, collapse, ruins
    if (stage >= 1) {
        c.line(60, 27, 56, 35, 0.6, sc(Grey, 0));
        c.line(56, 35, 60, 42, 0.6, sc(Grey, 0));
        c.line(10, 50, 16, 56, 0.6, sc(Grey, 0));
    }
    if (stage >= 3) c.poly({{40, 8}, {50, 14}, {44, 20}, {36, 14}}, sc(Grey, 0));
    if (stage >= 4) {
        c.poly({{38, 14}, {42, 2}, {45, 8}, {48, 0}, {50, 16}}, sc(Orange, 6));
        c.poly({{41, 14}, {43, 6}, {46, 14}}, sc(Gold, 7));
    }
    if (stage >= 5) {
        // the right half of the roof falls in
        for (int y = 0; y < 26; ++y)
            for (int x = 36; x < 72; ++x)
                if (y < 26 - (x - 36) / 3 && c.get(x, y)) c.set(x, y, 0);
        c.poly({{36, 26}, {70, 20}, {70, 26}}, sc(Brick, 2));
        c.poly({{46, 20}, {50, 8}, {54, 16}, {58, 6}, {61, 20}}, sc(Orange, 6));
    }
    if (stage >= 6) {
        // nothing left but a ruin and rubble
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 72; ++x)
                if (y < 40 + std::abs((x * 7) % 11 - 5) && c.get(x, y)) c.set(x, y, 0);
        for (int k = 0; k < 9; ++k)
            c.ellipse(5 + k * 7.5, 58 - (k % 3) * 2, 5, 4, 0, k % 2 ? Sand : Brick, 5, 1);
        c.poly({{20, 44}, {24, 30}, {28, 38}, {32, 28}, {36, 44}}, sc(Orange, 6));
        c.poly({{24, 44}, {28, 36}, {31, 44}}, sc(Gold, 7));
    }
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawIceMan(int stage) {
    Canvas c(32, 48);
    const double sink[4] = {0, 7, 16, 26};
    double s = sink[stage];
    if (stage < 3) {
        c.ellipse(16, 38 + s * 0.2, 12, 9.5 - stage, 0, Cream, 7, 3);
        if (stage < 2) c.ellipse(16, 24 + s * 0.6, 8.5, 7.5, 0, Cream, 7, 3);
        double hy = stage < 2 ? 12 + s : 30;
        c.ellipse(16, hy, 6.5 - stage, 6 - stage * 1.5, 0, Cream, 7, 3);
        c.set(13, int(hy - 1), kInk);
        c.set(18, int(hy - 1), kInk);
        c.poly({{17, hy + 1}, {24 - stage, hy + 2}, {17, hy + 3}}, sc(Orange, 6));
        c.rect(10, int(hy - 6 + stage), 22, int(hy - 5 + stage), sc(Grey, 1));
        c.rect(12, int(hy - 11 + stage * 2), 20, int(hy - 6 + stage), sc(Grey, 2));
        if (stage < 2) {
            c.set(16, int(22 + s * 0.6), kInk);
            c.set(16, int(26 + s * 0.6), kInk);
        }
    }
    // the puddle grows as the ice man melts
    c.ellipse(16, 45, 6 + stage * 3.5, 2.5, sc(Cyan, 5));
    if (stage == 3) {
        c.rect(11, 40, 21, 41, sc(Grey, 1));
        c.rect(13, 36, 19, 40, sc(Grey, 2));
        c.poly({{20, 43}, {27, 44}, {20, 45}}, sc(Orange, 6));
    }
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawScoreBar(int f) {
    Canvas c(64, 20);
    c.rect(1, 1, 62, 18, sc(Grey, 1));
    c.rect(3, 3, 60, 16, sc(Purple, 0));
    for (int k = 0; k < 15; ++k) {
        int x = 3 + k * 4;
        bool on = (k + f) % 4 == 0;
        c.rect(x, 1, x + 1, 1, on ? sc(Gold, 7) : sc(Gold, 2));
        c.rect(x, 18, x + 1, 18, on ? sc(Gold, 7) : sc(Gold, 2));
    }
    const int heights[4][7] = {
        {3, 6, 9, 6, 3, 8, 5}, {5, 9, 6, 3, 6, 9, 3}, {8, 5, 3, 8, 9, 5, 6}, {6, 3, 5, 9, 8, 3, 9}};
    for (int k = 0; k < 7; ++k) {
        int x = 7 + k * 7, hgt = heights[f][k];
        c.rect(x, 15 - hgt, x + 4, 14, sc(k % 2 ? Green : Cyan, 6));
        c.rect(x, 15 - hgt, x + 4, 15 - hgt, sc(Cream, 7));
    }
    c.set(1, 1, 0);
    c.ink();
    return c;
}

// The fist is a springboard the hero walks onto: a low steel mound with ramps on both
// sides, striped like a hazard, and a red pad with a white arrow pointing up. The ramps
// fall one pixel in four: the feet probe's upper corner (20 pixels behind and 10 above
// the lower one) stays outside the outline on a ramp, so the hero stands on it wherever
// he comes down, never more than 5 pixels below the pad beside him. An arrow hangs over
// the pad; fired, the pad glows and a burst of arrows goes up from it. The mound stays as
// it was, so both frames share one outline.
constexpr int kFistWidth = 82, kFistPadLeft = 33, kFistPadRight = 49, kFistTop = 37;
Canvas drawFist(bool fired) {
    Canvas c(kFistWidth, 46);
    c.poly({{1, 46}, {kFistPadLeft, kFistTop}, {kFistPadRight, kFistTop}, {kFistWidth - 1, 46}},
           sc(Steel, 3));
    for (int x = 2; x < kFistWidth - 1; ++x) {  // the hazard band along the surface
        const double top = x < kFistPadLeft    ? kFistTop + (kFistPadLeft - x) / 4.0
                           : x > kFistPadRight ? kFistTop + (x - kFistPadRight) / 4.0
                                               : kFistTop;
        const bool stripe = (x / 4) % 2 == 0;
        for (int y = int(std::ceil(top)); y < int(std::ceil(top)) + 3 && y < 44; ++y)
            c.set(x, y, stripe ? sc(Gold, 7) : sc(Grey, 1));
    }
    c.rect(2, 44, kFistWidth - 2, 45, sc(Steel, 1));
    const int mid = (kFistPadLeft + kFistPadRight) / 2;
    c.rect(kFistPadLeft, kFistTop, kFistPadRight, 43, fired ? sc(Gold, 7) : sc(Red, 6));
    c.rect(kFistPadLeft, kFistTop, kFistPadRight, kFistTop, fired ? sc(Cream, 7) : sc(Red, 7));
    c.poly({{mid, 38},
            {mid + 4, 41},
            {mid + 2, 41},
            {mid + 2, 43},
            {mid - 2, 43},
            {mid - 2, 41},
            {mid - 4, 41}},
           fired ? sc(Red, 5) : sc(Cream, 7));
    for (int k = fired ? 0 : 2; k < 3; ++k) {  // arrows above the pad: one, or a burst
        const double y = 8 + k * 9;
        c.poly({{mid, y},
                {mid + 7, y + 7},
                {mid + 3, y + 7},
                {mid, y + 4},
                {mid - 3, y + 7},
                {mid - 7, y + 7}},
               k == 0 ? sc(Cream, 7) : sc(Gold, 7 - k));
    }
    c.ink();
    return c;
}

Canvas drawDisk() {
    Canvas c(44, 16);
    c.ellipse(22, 8, 21, 6.5, 0, Steel, 7, 1);
    c.ellipse(22, 6, 12, 3.5, 0, Cyan, 7, 3);
    for (int k = 0; k < 5; ++k) c.set(6 + k * 8, 10, sc(Gold, 7));
    c.ink();
    return c;
}

Canvas drawArrow(int dir) {  // 0 up, 1 right, 2 down, 3 left
    Canvas c(30, 30);
    c.ellipse(15, 15, 14, 14, 0, Blue, 6, 1);
    std::vector<std::pair<double, double>> a = {{15, 4},  {25, 15}, {19, 15}, {19, 25},
                                                {11, 25}, {11, 15}, {5, 15}};
    for (auto& q : a) {
        double x = q.first - 15, y = q.second - 15;
        for (int k = 0; k < dir; ++k) std::swap(x, y), x = -x;
        q = {x + 15, y + 15};
    }
    c.poly(a, sc(Cream, 7));
    c.ink();
    return c;
}

Canvas drawStation() {
    Canvas c(64, 60);
    c.rect(6, 14, 9, 58, sc(Grey, 4));
    c.rect(54, 14, 57, 58, sc(Grey, 4));
    c.rect(10, 18, 53, 44, sc(Cyan, 6));
    c.rect(10, 18, 53, 20, sc(Cream, 7));
    c.rect(12, 46, 51, 49, sc(Wood, 4));  // bench
    c.rect(14, 50, 15, 56, sc(Wood, 2));
    c.rect(48, 50, 49, 56, sc(Wood, 2));
    c.poly({{1, 14}, {8, 4}, {56, 4}, {63, 14}}, sc(Green, 5));
    c.rect(1, 12, 62, 14, sc(Green, 2));
    c.rect(24, 6, 39, 11, sc(Gold, 7));  // the sign: a little bus
    c.rect(26, 7, 37, 9, sc(Blue, 3));
    c.set(28, 10, kInk);
    c.set(35, 10, kInk);
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawBeer() {
    Canvas c(48, 34);
    c.rect(1, 1, 46, 26, sc(Wood, 4));
    c.rect(3, 3, 44, 24, sc(Wood, 2));
    c.rect(20, 26, 27, 32, sc(Grey, 3));
    c.rect(14, 9, 29, 22, sc(Gold, 6));  // mug
    c.rect(14, 9, 16, 22, sc(Gold, 7));
    c.ellipse(21.5, 8, 8.5, 3.5, sc(Cream, 7));
    c.ellipse(32, 15, 3.5, 4.5, sc(Cream, 6));
    c.ellipse(32, 15, 1.8, 2.5, sc(Wood, 2));
    for (int k = 0; k < 3; ++k) c.set(18 + k * 4, 14 + k * 2, sc(Cream, 7));
    c.set(1, 1, 0);
    c.ink();
    return c;
}

// A girder: two flanges and a lattice between them. The upright is 20 wide, wider than the
// hero's side probes, so that a probe can never reach over the whole of it and let him
// through; the horizontal one is 12 thick.
Canvas drawWay(bool vertical) {
    const int t = vertical ? 20 : 12;  // across the girder
    Canvas c(vertical ? t : 64, vertical ? 64 : t);
    int len = vertical ? c.h : c.w;
    for (int i = 1; i < len - 1; ++i)
        for (int j = 1; j < t - 1; ++j) {
            int x = vertical ? j : i, y = vertical ? i : j;
            bool edge = j <= 2 || j >= t - 3;
            bool brace = !edge && ((i + j) % (t - 1) == 0 || (i - j + 120) % (t - 1) == 0);
            if (edge)
                c.set(x, y, sc(Orange, j <= 2 ? 6 : 3));
            else if (brace)
                c.set(x, y, sc(Orange, 4));
        }
    for (int i = 5; i < len - 3; i += 12)
        c.set(vertical ? t / 2 - 1 : i, vertical ? i : 5, sc(Cream, 7));
    c.set(1, 1, 0);
    c.keepMask();
    for (int i = 1; i < len - 1; ++i)
        for (int j = 1; j < t - 1; ++j)
            c.mask[size_t(vertical ? i : j) * c.w + (vertical ? j : i)] = 1;
    c.mask[size_t(1) * c.w + 1] = 0;
    c.ink();
    return c;
}

Canvas drawFirTree() {
    Canvas c(44, 74);
    c.rect(19, 60, 25, 72, sc(Wood, 3));
    c.rect(19, 60, 20, 72, sc(Wood, 5));
    for (int k = 0; k < 4; ++k) {
        double top = 2 + k * 14, bot = 26 + k * 13, half = 9 + k * 4.5;
        c.poly({{22 - half, bot}, {22, top}, {22 + half, bot}}, sc(Forest, 3 + k % 2));
        c.poly({{22 - half, bot}, {22, top}, {22, bot}}, sc(Forest, 5 + k % 2));
    }
    for (int k = 0; k < 6; ++k) c.set(10 + k * 5, 30 + (k * 17) % 28, sc(Gold, 7));
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawBus() {  // front to the left: the bus that runs left
    Canvas c(112, 40);
    c.rect(3, 4, 108, 31, sc(Gold, 6));
    c.rect(3, 4, 108, 6, sc(Gold, 7));
    c.rect(3, 24, 108, 31, sc(Orange, 4));
    c.rect(3, 26, 108, 26, sc(Cream, 7));
    c.rect(2, 2, 108, 3, sc(Gold, 4));
    for (int k = 0; k < 6; ++k) c.rect(22 + k * 14, 9, 32 + k * 14, 19, sc(Cyan, 5 + (k % 2)));
    c.rect(4, 9, 14, 21, sc(Cyan, 7));     // windscreen
    c.rect(16, 9, 20, 29, sc(Orange, 3));  // door
    c.rect(1, 27, 4, 29, sc(Cream, 7));    // lamp
    c.rect(106, 27, 109, 29, sc(Red, 6));
    for (int cx : {24, 88}) {
        c.ellipse(cx, 33, 6.5, 6.5, sc(Grey, 1));
        c.ellipse(cx, 33, 3, 3, sc(Grey, 5));
    }
    c.set(2, 2, 0);
    c.keepMask();
    c.ink();
    return c;
}

Canvas drawInvisible() {
    Canvas c(40, 40);
    // only faint corner ticks show where it stands
    for (int k = 1; k < 5; ++k) {
        c.set(k, 1, sc(Grey, 3)), c.set(1, k, sc(Grey, 3));
        c.set(38 - k, 1, sc(Grey, 3)), c.set(38, k, sc(Grey, 3));
        c.set(k, 38, sc(Grey, 3)), c.set(1, 38 - k, sc(Grey, 3));
        c.set(38 - k, 38, sc(Grey, 3)), c.set(38, 38 - k, sc(Grey, 3));
    }
    c.set(1, 1, 0);
    return c;
}

Canvas drawFinish() {
    Canvas c(34, 50);
    c.rect(4, 2, 6, 46, sc(Grey, 5));
    c.rect(4, 2, 4, 46, sc(Grey, 7));
    c.rect(1, 46, 10, 48, sc(Grey, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            c.rect(7 + x * 4, 3 + y * 4, 10 + x * 4, 6 + y * 4,
                   (x + y) % 2 ? sc(Grey, 0) : sc(Cream, 7));
    c.ellipse(5, 2, 2, 2, sc(Gold, 7));
    c.keepMask();
    c.ink();
    return c;
}

// The finale's billboard: a board on two posts that stand on the floor, lettered in the
// game's own font at two and three times its size, with lights round its edge. It has no
// collision outline: the hero walks in front of it.
void letter(Canvas& c, const std::map<int, FontGlyph>& font, const std::string& text, int cx,
            int top, int scale, uint8_t colour, uint8_t shadow) {
    int width = 0;
    for (unsigned char ch : text)
        if (font.count(ch)) width += font.at(ch).width * scale;
    for (int pass = 0; pass < 2; ++pass) {
        int x = cx - width / 2 + (pass ? 0 : 1);
        for (unsigned char ch : text) {
            if (!font.count(ch)) continue;
            const FontGlyph& g = font.at(ch);
            for (int gy = 4; gy < kFontRows; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.at(gx, gy))
                        c.rect(x + gx * scale, top + pass - 1 + (gy - 4) * scale + (pass ? 0 : 2),
                               x + gx * scale + scale - 1,
                               top + pass - 1 + (gy - 4) * scale + scale - 1 + (pass ? 0 : 2),
                               pass ? colour : shadow);
            x += g.width * scale;
        }
    }
}

Canvas drawBillboard(const std::map<int, FontGlyph>& font) {
    Canvas c(184, 134);
    for (int x : {28, 150}) {  // the posts, down to the floor
        c.rect(x, 70, x + 5, 132, sc(Wood, 3));
        c.rect(x, 70, x + 1, 132, sc(Wood, 5));
        c.rect(x - 2, 129, x + 7, 132, sc(Grey, 3));
    }
    c.rect(1, 1, 182, 75, sc(Wood, 5));
    c.rect(4, 4, 179, 72, sc(Blue, 1));
    c.rect(4, 4, 179, 5, sc(Blue, 3));
    for (int k = 0; k < 23; ++k) {  // the lights
        const uint8_t on = k % 2 ? sc(Gold, 7) : sc(Red, 7);
        c.rect(5 + k * 8, 1, 6 + k * 8, 2, on);
        c.rect(5 + k * 8, 74, 6 + k * 8, 75, on);
    }
    for (int k = 0; k < 9; ++k) {
        c.rect(1, 5 + k * 8, 2, 6 + k * 8, k % 2 ? sc(Red, 7) : sc(Gold, 7));
        c.rect(181, 5 + k * 8, 182, 6 + k * 8, k % 2 ? sc(Red, 7) : sc(Gold, 7));
    }
    letter(c, font, "WELL DONE!", 92, 9, 2, sc(Cream, 7), sc(Grey, 0));
    letter(c, font, "THE END", 92, 31, 3, sc(Gold, 7), sc(Orange, 1));
    letter(c, font, "HOLD ESC TO END THE GAME", 92, 61, 1, sc(Cyan, 7), sc(Grey, 0));
    c.set(1, 1, 0);
    c.ink();
    return c;
}

// ---------------------------------------------------------------------------------------
// Scenery pictures: the lake (sky.kvt, image 4) and the scrolling background.
// ---------------------------------------------------------------------------------------
double hash01(int a, int b) {
    uint32_t h = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return (h & 0xFFFF) / 65535.0;
}

// Ordered dithering between two shades of a ramp, so gradients keep to 8 colours.
uint8_t dither(int ramp, double shade, int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    shade = std::clamp(shade, 0.0, 7.0);
    int lo = int(shade);
    double frac = shade - lo;
    int s = frac * 16 > bayer[y & 3][x & 3] + 0.5 ? lo + 1 : lo;
    return bg(ramp, s);
}

void cloud(Canvas& c, double cx, double cy, double size, bool wrap) {
    for (int k = 0; k < 6; ++k) {
        double x = cx + (k - 2.5) * size * 0.55, y = cy - std::sin(k * 1.1) * size * 0.25;
        double r = size * (0.45 + 0.2 * hash01(int(cx), k));
        for (int dy = int(-r); dy <= int(r); ++dy)
            for (int dx = int(-r * 1.3); dx <= int(r * 1.3); ++dx) {
                double ex = dx / (r * 1.3), ey = double(dy) / r;
                if (ex * ex + ey * ey > 1) continue;
                int px = int(x) + dx, py = int(y) + dy;
                if (wrap) px = ((px % c.w) + c.w) % c.w;
                double shade = 7 - std::max(0.0, ey) * 3;
                c.set(px, py, dither(Cloud, shade, px, py));
            }
    }
}

Canvas drawLake() {
    Canvas c(320, 200);
    const int horizon = 112;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < 320; ++x) c.set(x, y, dither(Sky, 1.5 + 5.5 * y / horizon, x, y));
    c.ellipse(250, 40, 16, 16, bg(Sunset, 7));
    c.ellipse(250, 40, 12, 12, bg(Light, 7));
    cloud(c, 70, 30, 18, false);
    cloud(c, 170, 55, 12, false);
    cloud(c, 290, 75, 10, false);
    // far mountains and near hills
    for (int x = 0; x < 320; ++x) {
        double m = 72 + 16 * std::sin(x * 0.021 + 1) + 9 * std::sin(x * 0.057);
        for (int y = int(m); y < horizon; ++y)
            c.set(x, y, dither(FarHill, 2 + 4.0 * (horizon - y) / (horizon - m + 1), x, y));
        double h = 96 + 6 * std::sin(x * 0.04 + 2) + 4 * std::sin(x * 0.11);
        for (int y = int(h); y < horizon; ++y)
            c.set(x, y, dither(NearHill, 2 + 3.0 * (y - h) / 16, x, y));
    }
    // the lake, with the sky and the sun mirrored in it
    for (int y = horizon; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            double t = double(y - horizon) / (200 - horizon);
            double shade = 5.5 - 3.5 * t + 0.8 * std::sin(x * 0.15 + y * 0.9);
            uint8_t col = dither(Water, shade, x, y);
            if (std::abs(x - 250) < 14 - t * 8 && (y + x / 3) % 4 == 0) col = bg(Light, 6);
            c.set(x, y, col);
        }
    // near shore with pine trees
    for (int x = 0; x < 320; ++x) {
        double s = 180 + 8 * std::sin(x * 0.03) + 3 * std::sin(x * 0.13);
        if (x > 110 && x < 215) s = 200;
        for (int y = int(s); y < 200; ++y) c.set(x, y, dither(Earth, 3 + 2 * hash01(x, y), x, y));
    }
    for (int k = 0; k < 9; ++k) {
        int tx = k < 4 ? 12 + k * 24 : 228 + (k - 4) * 20;
        int base = 188, hgt = 40 + int(hash01(k, 3) * 25);
        for (int y = 0; y < hgt; ++y) {
            int half = 1 + y * 9 / hgt;
            for (int dx = -half; dx <= half; ++dx)
                c.set(tx + dx, base - hgt + y, bg(Pine, dx < 0 ? 5 : 3));
        }
        c.rect(tx - 1, base, tx + 1, base + 6, bg(Earth, 1));
    }
    return c;
}

// The scrolling background: a tall scene, the sky from high above the levels' highest
// climbs down to the town on the levels' floor line and the river below it. The game maps
// picture row p to every world row p + k * kBackHeight; the scene is stored rolled by
// kBackTopRow rows, so that its town lies on world row 186 (the levels' floor is world row
// 180) and its sky's top row on world row kBackTopRow - kBackHeight. Every level stays
// between those two rows, so no view ever meets the seam where the river's bottom would
// join the sky's top.
constexpr int kBackWidth = 640, kBackHeight = 1024, kBackTopRow = 300;

Canvas drawBackground() {
    const int W = kBackWidth, H = kBackHeight;
    Canvas c(W, H);  // the scene, sky's top at row 0
    const int horizon = 186 - (kBackTopRow - H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (y < horizon)
                c.set(x, y, dither(Sky, 0.6 + 6.2 * y / horizon, x, y));
            else
                c.set(x, y, dither(Water, 6.0 - 3.0 * (y - horizon) / double(H - horizon), x, y));
        }
    // clouds at every height, thinning out towards the deep sky at the top
    for (int k = 0; k < 34; ++k) {
        double cy = 60 + (horizon - 120) * hash01(k, 2);
        if (hash01(k, 5) > 0.35 + 0.6 * cy / horizon) continue;
        cloud(c, W * hash01(k, 1), cy, 9 + 13 * hash01(k, 4), true);
    }
    const double tau = 6.283185307179586 / W;
    const int d = horizon - 206;  // the town and hills keep their shapes above the horizon
    for (int x = 0; x < W; ++x) {
        double far = d + 150 + 18 * std::sin(x * tau * 3 + 0.5) + 10 * std::sin(x * tau * 7 + 1.3);
        for (int y = int(far); y < horizon; ++y)
            c.set(x, y, dither(FarHill, 2.5 + 3.0 * (horizon - y) / (horizon - far + 1), x, y));
    }
    // the town: buildings placed round the picture, with lit windows
    for (int k = 0; k < 30; ++k) {
        int bx = int(k * 21.3 + 9 * hash01(k, 7)), bw = 12 + int(12 * hash01(k, 8));
        int top = horizon - 14 - int(48 * hash01(k, 9));
        int shade = 1 + int(3 * hash01(k, 10));
        for (int y = top; y < horizon; ++y)
            for (int dx = 0; dx < bw; ++dx) {
                int x = (bx + dx) % W;
                bool window = dx % 4 == 2 && (y - top) % 6 == 3 && dx < bw - 2 && y < horizon - 4;
                bool lit = window && hash01(k * 100 + dx, y - d) > 0.45;
                c.set(
                    x, y,
                    lit ? bg(Light, 5 + int(2 * hash01(dx, y - d))) : bg(City, shade + (dx == 0)));
            }
    }
    for (int x = 0; x < W; ++x) {
        double near = d + 190 + 8 * std::sin(x * tau * 5 + 2) + 5 * std::sin(x * tau * 11);
        for (int y = int(near); y < horizon; ++y)
            c.set(x, y, dither(NearHill, 1.5 + 3.5 * (horizon - y) / 26, x, y));
        c.set(x, horizon, bg(Earth, 2));
    }
    // reflections of the lit windows on the river
    for (int y = horizon + 3; y < horizon + 60; ++y)
        for (int x = 0; x < W; ++x)
            if (hash01(x / 3, y - d) > 0.985) c.set(x, y, bg(Light, 4));
    // rolled: picture row p shows scene row (p - kBackTopRow) mod H
    Canvas rolled(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            rolled.set(x, y, c.p[size_t(((y - kBackTopRow + H) % H) * W + x)]);
    return rolled;
}

// ---------------------------------------------------------------------------------------

std::string pointsText(const std::vector<Pt>& pts) {
    std::string s;
    for (auto& q : pts) s += " " + std::to_string(q.first) + "," + std::to_string(q.second);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawart <assets directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    uint8_t palette[768];
    buildPalette(palette);

    const int spriteFirst = 32, spriteLast = 159, sceneFirst = 160, sceneLast = 239;
    std::vector<Sheet> sheets;

    // level1.kvt: slabs, lamps, ice men, score bars and the bubble.
    Sheet level{"level1.kvt", "level1.png", spriteFirst, spriteLast, {}};
    add(level, "0L7", drawSlab(64), "outline,expand", 4);
    add(level, "0L0", drawSlab(32), "outline,expand", 4);
    add(level, "0L1", drawLamp(true), "outline,expand", 1);
    add(level, "0L2", drawLamp(false), "outline,expand", 1);
    add(level, "0L3", drawLamp(true).mirrored(), "outline,expand", 1);
    for (int s = 0; s < 4; ++s) {
        const char* names[4] = {"0L5", "0L6", "0L16", "0L8"};
        add(level, names[s], drawIceMan(s), "outline,expand", 2);
    }
    for (int f = 0; f < 4; ++f)
        add(level, "0L" + std::to_string(17 + f), drawScoreBar(f), "outline,expand", 3);
    add(level, "0L21", drawBubble(), "outline,expand", 2);
    sheets.push_back(std::move(level));

    // fire.kvt: flames, explosions, sparks and smoke.
    Sheet fire{"fire.kvt", "fire.png", spriteFirst, spriteLast, {}};
    {
        const char* flame[4] = {"FIRE5", "FIRE7", "FIRE6", "FIRE4"};  // in playing order
        const char* blast[4] = {"FIRE15", "FIRE13", "FIRE16", "FIRE14"};
        for (int f = 0; f < 4; ++f) add(fire, flame[f], drawFlame(f), "outline,expand", 5);
        for (int f = 0; f < 4; ++f) add(fire, blast[f], drawExplosion(f), "outline,expand", 5);
        const char* spark[4] = {"FIRE0", "FIRE1", "FIRE2", "FIRE3"};
        for (int f = 0; f < 4; ++f) add(fire, spark[f], drawSpark(f), "outline,packed", 5);
        const char* smoke[5] = {"FIRE8", "FIRE9", "FIRE10", "FIRE11", "FIRE12"};
        for (int f = 0; f < 5; ++f) add(fire, smoke[f], drawSmoke(f), "outline,packed", 1);
    }
    sheets.push_back(std::move(fire));

    // ball.kvt: platforms, signs and scenery pieces.
    Sheet ball{"ball.kvt", "ball.png", spriteFirst, spriteLast, {}};
    add(ball, "ADV0", drawWay(false), "outline,expand", 4);
    add(ball, "ADV1", drawWay(true), "outline,expand", 4);
    add(ball, "ADV2", drawStation(), "outline,expand", 1);
    add(ball, "ADV3", drawFirTree(), "outline,expand", 2);
    add(ball, "ADV4", drawBeer(), "outline,expand", 1);
    // The fist: its mound, the same in both frames (the closing edge along the floor is
    // never tested).
    const std::vector<Pt> fistOutline = {{1, 45},
                                         {kFistPadLeft, kFistTop},
                                         {kFistPadRight, kFistTop},
                                         {kFistWidth - 1, 45},
                                         {1, 45}};
    add(ball, "ADV5", drawFist(false), "outline,expand", 5, fistOutline);
    add(ball, "ADV6", drawFist(true), "outline,expand", 5, fistOutline);
    add(ball, "ADV7", drawDisk(), "outline,expand", 4);
    add(ball, "ADV8", drawArrow(0), "outline,expand", 3);
    add(ball, "ADV9", drawArrow(1), "outline,expand", 3);
    add(ball, "ADV10", drawArrow(2), "outline,expand", 3);
    add(ball, "ADV11", drawArrow(3), "outline,expand", 3);
    add(ball, "ADV12", drawInvisible(), "outline,expand", 1, boxOutline(1, 1, 39, 39));
    sheets.push_back(std::move(ball));

    // debhero.kvt: the enemy, shots, bomb, water fly, buses and the hero.
    Sheet deb{"debhero.kvt", "debhero.png", spriteFirst, spriteLast, {}};
    for (int f = 0; f < 3; ++f)
        add(deb, "DEB" + std::to_string(1 + f), drawEnemy(f, 0), "outline,expand", 5);
    for (int f = 0; f < 3; ++f)
        add(deb, "DEB" + std::to_string(4 + f), drawEnemy(f, 0).mirrored(), "outline,expand", 5);
    // each shooting pose directly after its aiming pose
    add(deb, "DEB7", drawEnemy(1, 1), "outline,expand", 5);
    add(deb, "DEB8", drawEnemy(1, 2), "outline,expand", 5);
    add(deb, "DEB9", drawEnemy(1, 1).mirrored(), "outline,expand", 5);
    add(deb, "DEB10", drawEnemy(1, 2).mirrored(), "outline,expand", 5);
    add(deb, "DEB11", drawShot().mirrored(), "outline,expand", 5);
    add(deb, "DEB12", drawShot(), "outline,expand", 5);
    add(deb, "DEB13", drawBomb(), "outline,expand", 1);
    // The fly drops its bombs from its own top-left corner, and a bomb lands on the first
    // outline its 10-pixel probe crosses an odd number of times: the fly's collision box
    // lies within the probe's span (x 1 to 9), so the probe always crosses it twice and the
    // bomb falls clear of the fly that dropped it.
    add(deb, "DEB14", drawFly(0), "outline,expand", 2, boxOutline(1, 2, 9, 13));
    add(deb, "DEB15", drawBus(), "outline,expand", 4);
    add(deb, "DEB16", drawBus().mirrored(), "outline,expand", 4);
    {
        // walk frames 0, 1, 3, 4 and the standing frame 2 (which also serves as frame 5)
        const Pose walk[5] = {{28, 49, 12, 49, 28, 33, 12, 32, 0},   // stride
                              {24, 48, 16, 49, 25, 34, 15, 33, 1},   // passing
                              {23, 49, 17, 49, 23, 35, 18, 35, 0},   // standing
                              {13, 49, 27, 49, 12, 32, 28, 33, 0},   // stride, other leg
                              {17, 49, 24, 48, 15, 33, 25, 34, 1}};  // passing, other leg
        const Pose fall{29, 45, 13, 47, 31, 6, 10, 7, 0};
        const Pose rise{27, 40, 16, 49, 30, 12, 13, 30, 2};
        std::vector<Canvas> right;
        for (int i = 0; i < 5; ++i) right.push_back(drawHero(walk[i]));
        const char* rightNames[5] = {"9", "2", "7", "3", "8"};
        const char* leftNames[5] = {"10", "11", "12", "13", "14"};
        for (int i = 0; i < 5; ++i) add(deb, rightNames[i], right[i], "outline,expand", 1);
        for (int i = 0; i < 5; ++i)
            add(deb, leftNames[i], right[i].mirrored(), "outline,expand", 1);
        Canvas stand = right[2];
        for (int s = 0; s < 3; ++s)
            add(deb, std::to_string(17 + s), frozenHero(stand, s), "outline,expand", 3);
        for (int s = 0; s < 3; ++s)
            add(deb, std::to_string(20 + s), frozenHero(stand, s).mirrored(), "outline,expand", 3);
        add(deb, "4", drawHero(fall), "outline,expand", 1);
        add(deb, "5", drawHero(rise), "outline,expand", 1);
        add(deb, "15", drawHero(fall).mirrored(), "outline,expand", 1);
        add(deb, "16", drawHero(rise).mirrored(), "outline,expand", 1);
        // The whole marker counts, pole and flag, so that a hero passing it cannot miss it.
        add(deb, "23", drawFinish(), "outline,expand", 3, boxOutline(1, 1, 33, 49));
    }
    sheets.push_back(std::move(deb));

    // level1a.kvt: the houses in their seven stages of damage, and the finale's billboard.
    Sheet houses{"level1a.kvt", "level1a.png", spriteFirst, spriteLast, {}};
    {
        const char* names[7] = {"0L15", "0L14", "0L12", "0L13", "0L11", "0L9", "0L10"};
        for (int s = 0; s < 7; ++s) add(houses, names[s], drawHouse(s), "outline,expand", 1);
    }
    // The finale's billboard comes last of all: levels store the numbers of the images
    // they place, so a new image may only be added after every other.
    std::map<int, FontGlyph> font;
    std::string fontError;
    if (!readFontText(dir + "/font/font.txt", font, fontError)) {
        std::fprintf(stderr, "drawart: %s/font/font.txt: %s\n", dir.c_str(), fontError.c_str());
        return 1;
    }
    add(houses, "FINALE", drawBillboard(font), "packed", 1);
    sheets.push_back(std::move(houses));

    // sky.kvt: four cloud and sun pieces, then the lake picture as image 4.
    Sheet sky{"sky.kvt", "sky.png", sceneFirst, sceneLast, {}};
    {
        for (int k = 0; k < 3; ++k) {
            Canvas cl(48, 24);
            cloud(cl, 24, 13, 7 + k, false);
            cl.set(0, 0, 0);
            add(sky, "CLOUD" + std::to_string(k + 1), cl, "packed");
        }
        Canvas sun(24, 24);
        sun.ellipse(12, 12, 11, 11, bg(Sunset, 7));
        sun.ellipse(12, 12, 8, 8, bg(Light, 7));
        add(sky, "SUN", sun, "packed");
        add(sky, "LAKE", drawLake(), "packed");
    }
    sheets.push_back(std::move(sky));

    // Write the sheets and the manifest.
    std::string manifest =
        "# The game's images: which image-container file each goes into, in load order,\n"
        "# where it lies on its sheet in art/, and how it is stored.\n"
        "#   file <name> <sheet png> <first colour> <last colour>\n"
        "#   image <name> <x> <y> <width> <height> <flags> <outline class> [x,y ...]\n"
        "# flags: outline (collision outline in use), expand (expanded when loaded),\n"
        "# packed (bitmap stored packed); '-' for none. The outline points are offsets\n"
        "# from the image's top-left pixel; a closed outline repeats its first point.\n"
        "# Made by tools/drawart; the sheets can be edited in any paint program that\n"
        "# keeps their palette.\n";
    for (auto& s : sheets) {
        IndexedImage img = layout(s, palette, 320);
        if (!writeIndexedPng(dir + "/art/" + s.png, img)) {
            std::fprintf(stderr, "drawart: cannot write %s/art/%s\n", dir.c_str(), s.png.c_str());
            return 1;
        }
        manifest += "\nfile " + s.file + " " + s.png + " " + std::to_string(s.first) + " " +
                    std::to_string(s.last) + "\n";
        for (auto& e : s.entries)
            manifest += "image " + e.name + " " + std::to_string(e.x) + " " + std::to_string(e.y) +
                        " " + std::to_string(e.pic.w) + " " + std::to_string(e.pic.h) + " " +
                        (e.flags.empty() ? "-" : e.flags) + " " + std::to_string(e.outlineClass) +
                        pointsText(e.outline) + "\n";
    }
    manifest +=
        "\n# background <file> <picture png> <first colour> <last colour> <top row>: the\n"
        "# picture row that holds the top of the scene's sky\n";
    manifest += "background beer.ibg beer.png " + std::to_string(sceneFirst) + " " +
                std::to_string(sceneLast) + " " + std::to_string(kBackTopRow) + "\n";
    Canvas back = drawBackground();
    IndexedImage bimg;
    bimg.width = back.w, bimg.height = back.h, bimg.pixels = back.p;
    std::copy(palette, palette + 768, bimg.palette);
    if (!writeIndexedPng(dir + "/art/beer.png", bimg)) {
        std::fprintf(stderr, "drawart: cannot write the background\n");
        return 1;
    }
    FILE* f = std::fopen((dir + "/sprites.txt").c_str(), "wb");
    if (!f || std::fwrite(manifest.data(), 1, manifest.size(), f) != manifest.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "drawart: cannot write the manifest\n");
        return 1;
    }
    return 0;
}
