// Draws the program's icon for the desktop: the hero in mid-jump over a hill, in a rounded
// square of sky, from the hero's own sprite on its sheet in assets/art/. It writes one PNG
// file per size of the icon theme, as <output>/<size>x<size>/apps/<name>.png. The icon is
// laid out on a grid of 64 by 64 cells and drawn once at 512 pixels (each cell 8 by 8, so
// the sprite's pixels stay whole blocks); every size is the area average of that drawing,
// which keeps the sprite sharp at 64, 128 and 256 and smooth below.
//
// With --maskable it draws the form a web app's launcher cuts to its own shape (a circle,
// a squircle): the scene fills the whole square, and the tile's content is drawn at three
// quarters of its size about the centre (the sprite's pixels 6 by 6 at 512), so that the
// hero stands inside the circle of 80% that every such shape keeps.
//
//   drawicon [--maskable] <assets directory> <output directory> <name> <size>...

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/png_writer.h"
#include "indexed_png.h"

namespace {

constexpr int kGrid = 64;  // the layout's cells per side
constexpr int kCell = 8;   // master pixels per cell
constexpr int kMaster = kGrid * kCell;
constexpr const char* kSheetFile = "debhero.kvt";
constexpr const char* kHeroImage = "5";  // the hero jumping

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // colour premultiplied by alpha, 0..1
};

struct SpriteRect {
    int x = 0, y = 0, w = 0, h = 0;
    std::string sheet;
};

// Where the sprite lies: the manifest names each image's sheet and rectangle.
bool findSprite(const std::string& assets, SpriteRect& rect) {
    std::ifstream in(assets + "/sprites.txt");
    std::string line, file;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "file") {
            file = name;
            words >> rect.sheet;
        } else if (kind == "image" && file == kSheetFile && name == kHeroImage) {
            return bool(words >> rect.x >> rect.y >> rect.w >> rect.h);
        }
    }
    return false;
}

Rgba opaque(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

Rgba mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// How master pixels map to the layout's cells: the plain icon's content fills the square;
// the maskable one's is drawn at a scale about the centre, the scene going on around it.
struct Layout {
    double scale = 1;
    bool tile = true;  // cut to the rounded square, else the whole square
    double cell(double masterPos) const {
        return (kMaster / 2.0 + (masterPos - kMaster / 2.0) / scale) / kCell;
    }
};

// Coverage of a master pixel by a shape, from 4 x 4 samples, so edges are smooth.
template <typename Inside>
double coverage(const Layout& layout, int x, int y, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            if (inside(layout.cell(x + (sx + 0.5) / 4), layout.cell(y + (sy + 0.5) / 4))) ++hits;
    return hits / 16.0;
}

// The rounded square, in cells: one cell of margin, corners of radius 11.
bool inTile(double x, double y) {
    const double lo = 1, hi = kGrid - 1, r = 11;
    const double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The hill the hero jumps over: a wide arc across the foot of the tile.
double hillTop(double x) { return 50 + 0.004 * (x - 30) * (x - 30); }

bool inCloud(double x, double y) {
    const double puffs[3][3] = {{9, 15, 4}, {14, 12, 5}, {19, 15, 3.5}};
    for (const auto& p : puffs)
        if ((x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]) <= p[2] * p[2]) return true;
    return y >= 15 && y <= 18.5 && x >= 6 && x <= 21;
}

// The scenery at a master pixel, before the tile's shape is cut out.
Rgba scenery(const Layout& layout, int x, int y) {
    const double cy = layout.cell(y + 0.5);
    Rgba c = mix(opaque(58, 104, 200), opaque(142, 190, 240), std::clamp(cy / 50, 0.0, 1.0));
    c = mix(c, opaque(255, 255, 255), coverage(layout, x, y, inCloud) * 0.95);
    const double grass =
        coverage(layout, x, y, [](double px, double py) { return py >= hillTop(px); });
    const double edge = coverage(
        layout, x, y, [](double px, double py) { return std::abs(py - hillTop(px)) < 0.9; });
    c = mix(c, opaque(52, 150, 62), grass);
    return mix(c, opaque(96, 214, 92), edge * grass);
}

std::vector<Rgba> drawMaster(const IndexedImage& sheet, const SpriteRect& hero,
                             const Layout& layout) {
    std::vector<Rgba> px(size_t(kMaster) * kMaster);
    // The hero stands 50 cells tall, feet clear of the hill: in mid-jump.
    const int heroX = (kGrid - hero.w) / 2 - 2, heroY = 4;
    const uint8_t key = sheet.at(hero.x, hero.y);  // the sheet's transparent colour
    for (int y = 0; y < kMaster; ++y) {
        for (int x = 0; x < kMaster; ++x) {
            Rgba c = scenery(layout, x, y);
            const int sx = int(std::floor(layout.cell(x + 0.5))) - heroX,
                      sy = int(std::floor(layout.cell(y + 0.5))) - heroY;
            if (sx >= 0 && sy >= 0 && sx < hero.w && sy < hero.h) {
                const uint8_t i = sheet.at(hero.x + sx, hero.y + sy);
                if (i != key)
                    c = opaque(dacTo8(sheet.palette[3 * i]), dacTo8(sheet.palette[3 * i + 1]),
                               dacTo8(sheet.palette[3 * i + 2]));
            }
            const double shape = layout.tile ? coverage(layout, x, y, inTile) : 1.0;
            px[size_t(y) * kMaster + x] = {c.r * shape, c.g * shape, c.b * shape, shape};
        }
    }
    return px;
}

// The area average of the master at size x size: each output pixel takes every master
// pixel it covers, weighted by the part of it that it covers.
std::vector<uint32_t> scaled(const std::vector<Rgba>& master, int size) {
    const double step = double(kMaster) / size;
    std::vector<uint32_t> out(size_t(size) * size);
    auto weight = [&](int outer, int inner) {
        const double lo = std::max(outer * step, double(inner)),
                     hi = std::min((outer + 1) * step, double(inner + 1));
        return std::max(0.0, hi - lo);
    };
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            Rgba sum;
            double total = 0;
            for (int y = int(oy * step); y < std::min(kMaster, int(std::ceil((oy + 1) * step)));
                 ++y) {
                for (int x = int(ox * step); x < std::min(kMaster, int(std::ceil((ox + 1) * step)));
                     ++x) {
                    const double w = weight(ox, x) * weight(oy, y);
                    const Rgba& p = master[size_t(y) * kMaster + x];
                    sum = {sum.r + p.r * w, sum.g + p.g * w, sum.b + p.b * w, sum.a + p.a * w};
                    total += w;
                }
            }
            const double a = sum.a / total;
            auto channel = [&](double premultiplied) {
                return a <= 0 ? 0u
                              : uint32_t(std::lround(
                                    std::clamp(premultiplied / total / a, 0.0, 1.0) * 255));
            };
            out[size_t(oy) * size + ox] = uint32_t(std::lround(a * 255)) << 24 |
                                          channel(sum.r) << 16 | channel(sum.g) << 8 |
                                          channel(sum.b);
        }
    }
    return out;
}

bool makeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        struct stat st;
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0755) != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Layout layout;
    if (argc > 1 && std::string(argv[1]) == "--maskable") {
        layout = Layout{0.75, false};
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: drawicon [--maskable] <assets directory> <output directory> <name> "
                     "<size>...\n");
        return 2;
    }
    const std::string assets = argv[1], output = argv[2], name = argv[3];
    SpriteRect hero;
    if (!findSprite(assets, hero)) {
        std::fprintf(stderr, "drawicon: no image %s of %s in %s/sprites.txt\n", kHeroImage,
                     kSheetFile, assets.c_str());
        return 1;
    }
    IndexedImage sheet;
    std::string error;
    if (!readIndexedPng(assets + "/art/" + hero.sheet, sheet, error)) {
        std::fprintf(stderr, "drawicon: %s\n", error.c_str());
        return 1;
    }
    if (hero.w <= 0 || hero.h <= 0 || hero.w > kGrid || hero.h > kGrid - 8 ||
        hero.x + hero.w > sheet.width || hero.y + hero.h > sheet.height) {
        std::fprintf(stderr, "drawicon: the hero's rectangle does not fit\n");
        return 1;
    }
    const std::vector<Rgba> master = drawMaster(sheet, hero, layout);
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > kMaster) {
            std::fprintf(stderr, "drawicon: no icon size %s\n", argv[i]);
            return 1;
        }
        const std::string folder =
            output + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        const std::string file = folder + "/" + name + ".png";
        const std::vector<uint32_t> px = scaled(master, size);
        if (!makeFolders(folder) || !writePng(file, px.data(), size, size, true)) {
            std::fprintf(stderr, "drawicon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
