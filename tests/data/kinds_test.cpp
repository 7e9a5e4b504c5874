// The table of object kinds seen from both sides of the data (the level tool places each
// kind with the image number that the game, with the shipped files loaded, shows it with)
// and from the level makers' page of the file formats.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data_build.h"
#include "game/object_kinds.h"
#include "game/sprites.h"
#include "game/world.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "shipped_images.h"

TEST(ShippedArt, EveryKindIsPlacedWithTheImageTheGameShowsItWith) {
    Manifest m;
    std::string error;
    ASSERT_TRUE(readManifest(std::string(SOURCE_DIR) + "/assets/sprites.txt", m, error)) << error;
    const KindImageFn placed = placedImages(m);

    const ShippedImages art;
    ASSERT_TRUE(art.loaded) << "the shipped image files load";

    for (const ObjectKindRow& row : kObjectKinds) {
        const int16_t shown = kindImage(row.kind, 0);
        ASSERT_GE(shown, 0) << row.textName;
        EXPECT_EQ(placed(row.kind), shown) << row.textName;
        EXPECT_EQ(imageName(uint16_t(shown)), placedImageName(row.kind)) << row.textName;
    }
    EXPECT_EQ(placed(kKindCount), -1);
    EXPECT_EQ(placedImageName(uint8_t(kKindCount)), "");
}

// The level makers' page lists every kind as the table has it: number, word in the level
// texts, the editor's label and the image it is placed with.
TEST(ShippedArt, TheFormatsPageListsEveryKind) {
    std::ifstream in(std::string(SOURCE_DIR) + "/docs/formats.md");
    ASSERT_TRUE(in);
    std::ostringstream page;
    page << in.rdbuf();
    for (const ObjectKindRow& row : kObjectKinds) {
        const std::string line = "| " + std::to_string(row.kind) + " | `" + row.textName + "` | " +
                                 row.label + " | " + placedImageName(row.kind) + " |";
        EXPECT_NE(page.str().find(line), std::string::npos) << line;
    }
}
