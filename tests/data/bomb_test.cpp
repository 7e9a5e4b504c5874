// The shipped water fly and house work together as the world rules expect: a fly right
// above the hero drops bombs that fall clear of the fly and land on a house's wall.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "game/world_tick.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "shipped_images.h"

TEST(ShippedArt, FlyBombsFallClearOfTheFlyAndDamageAHouse) {
    const ShippedImages art;
    ASSERT_TRUE(art.loaded) << "the shipped image files load";

    setDefaultLevel(currentLevel);
    currentLevel.boundBottom = 400;
    // The hero stands 150 pixels below the fly, so the fly hovers and bombs; the house's
    // left wall runs through the middle of the bomb's 10-pixel probe.
    auto place = [](uint8_t kind, int16_t x, int16_t y) {
        PlacedObject& o = currentLevel.objects[currentLevel.objectCount++];
        o.kind = kind;
        o.x = x;
        o.y = y;
        o.image = uint16_t(kindImage(kind, 0));
    };
    place(kWaterFly, 100, 50);
    place(kHouse, 105, 150);
    scrollX = 0;
    scrollY = 0;
    heroX = 100;
    heroY = 350;
    heroImage = heroImages[0];
    standingOn = -1;
    for (int update = 0; update < 120 && currentLevel.objects[1].phase == 0; ++update) {
        pokew(0x0040, 0x006C, uint16_t(peekw(0x0040, 0x006C) + 1));
        worldTick();
        for (uint16_t m = 0; m < missileCount; ++m)
            if (missiles[m].state == 1) { EXPECT_GE(missiles[m].y, 50); }
    }
    EXPECT_EQ(currentLevel.objects[1].phase, 1) << "a bomb reached the house and damaged it";
    EXPECT_EQ(currentLevel.objects[1].image, uint16_t(kindImage(kHouse, 1)));
}
