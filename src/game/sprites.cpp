// The image lists found by image name, and the drawing of a sprite.
#include "game/sprites.h"

#include <string>

#include "graphics/draw.h"
#include "graphics/images.h"
#include "graphics/lines.h"
#include "shell/switches.h"
#include "shell/texts.h"

uint16_t heroImages[kHeroImageCount] = {};
uint16_t debImages[kDebImageCount] = {};
uint16_t levelImages[kLevelImageCount] = {};
uint16_t advImages[kAdvImageCount] = {};
uint16_t fireImages[kFireImageCount] = {};

namespace {

// The number each list entry wants, entry 0 first.
const int16_t kHeroWanted[kHeroImageCount] = {9,  2,  7,  3,  8,  7,  10, 11, 12, 13, 14, 12,
                                              20, 21, 22, 17, 18, 19, 15, 16, 4,  5,  23};
const int16_t kDebWanted[kDebImageCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int16_t kLevelWanted[kLevelImageCount] = {7, 15, 14, 12, 13, 11, 9,  10, 5,  6, 16,
                                                8, 0,  1,  2,  3,  17, 18, 19, 20, 21};
const int16_t kAdvWanted[kAdvImageCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int16_t kFireWanted[kFireImageCount] = {1, 2,  3, 0,  5,  7,  6,  4, 12,
                                              8, 10, 9, 11, 15, 13, 16, 14};

struct ImageList {
    const char* prefix;  // "" for the list named by the number alone
    uint16_t* entries;
    const int16_t* wanted;
    int count;
};

const ImageList kLists[5] = {
    {"", heroImages, kHeroWanted, kHeroImageCount},
    {"DEB", debImages, kDebWanted, kDebImageCount},
    {"0L", levelImages, kLevelWanted, kLevelImageCount},
    {"ADV", advImages, kAdvWanted, kAdvImageCount},
    {"FIRE", fireImages, kFireWanted, kFireImageCount},
};

}  // namespace

void findImagesByName() {
    uint16_t count = imageCount();
    for (uint16_t i = 0; i < count; ++i) {
        std::string name = imageName(i);
        for (const ImageList& list : kLists) {
            std::string prefix = list.prefix;
            if (!prefix.empty() &&
                (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0))
                continue;
            int16_t number = nameToNumber(name.substr(prefix.size()));
            for (int j = 0; j < list.count; ++j)
                if (number == list.wanted[j]) list.entries[j] = i;
        }
    }
}

void drawSprite(int16_t x, int16_t y, uint16_t image) {
    if (image >= imageCount()) return;
    if (outlineMode) {
        drawOutline(x, y, image);
        return;
    }
    if (const uint8_t* bits = imageBits(image)) drawImage(x, y, bits);
}
