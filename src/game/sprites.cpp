// The image lists found by image name, and the drawing of a sprite.
#include "game/sprites.h"

#include <iterator>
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

// Entries are overwritten but not reset first, so a repeated call leaves the earlier number
// wherever no loaded name matches.
void findImagesByName() {
    uint16_t count = imageCount();
    for (uint16_t i = 0; i < count; ++i) {
        std::string name = imageName(i);
        for (int l = 0; l < int(std::size(kImageListNames)); ++l) {
            const ImageListNames& list = kImageListNames[l];
            std::string prefix = list.prefix;
            // An empty prefix lets every name through, leaving the choice to the number
            // comparison; a name that is just the prefix is skipped.
            if (!prefix.empty() &&
                (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0))
                continue;
            int16_t number = nameToNumber(name.substr(prefix.size()));
            // No early exit, since a list may want a number twice: 7 fills entries 2 and 5 of
            // heroImages.
            for (int j = 0; j < list.count; ++j)
                if (number == list.wanted[j]) kImageListEntries[l][j] = i;
        }
    }
}

void drawSprite(int16_t x, int16_t y, uint16_t image) {
    // This also stops kindImage's -1, which arrives here as 65535.
    if (image >= imageCount()) return;
    if (outlineMode) {
        drawOutline(x, y, image);
        return;
    }
    if (const uint8_t* bits = imageBits(image)) drawImage(x, y, bits);
}
