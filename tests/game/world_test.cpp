// The world model: the image of each object kind and frame, object removal with the bus
// rides kept in step, and the run-time tables' full and removal rules.
#include "game/buses.h"
#include "game/effects.h"
#include "game/missiles.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

class WorldTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        numberImageLists();
    }
};

TEST_F(WorldTest, KindImageTable) {
    struct Case {
        uint8_t kind, frame;
        int16_t image;
    } cases[] = {
        {0, 0, 113},
        {0, 1, 113},
        {1, 0, 115},
        {1, 1, 115},
        {2, 0, 205},
        {2, 1, 206},
        {3, 0, 101},
        {3, 6, 107},
        {4, 0, 108},
        {4, 3, 111},
        {5, 0, 207},
        {6, 0, 313},
        {7, 0, 100},
        {8, 0, 208},
        {9, 0, 209},
        {10, 0, 202},
        {11, 0, 204},
        {12, 0, 210},
        {13, 0, 314},
        {14, 0, 315},
        {15, 0, 200},
        {16, 0, 201},
        {17, 0, 203},
        {18, 0, 211},
        {19, 0, 300},
        {20, 0, 116},
        {20, 3, 119},
        {21, 0, 212},
        {21, 1, 212},
        // No such frame or kind.
        {3, 7, -1},
        {20, 4, -1},
        {5, 1, -1},
        {22, 0, -1},
        {0, 2, -1},
        {2, 2, -1},
        {4, 4, -1},
        {19, 1, -1},
        {21, 2, -1},
        {255, 0, -1},
        {6, 255, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindImage(c.kind, c.frame), c.image) << int(c.kind) << "/" << int(c.frame);
}

TEST_F(WorldTest, RemoveObjectKeepsFreeSlotsZeroAndRidesInStep) {
    for (int i = 0; i < 250; ++i) addObject(placed(int16_t(i), 0, kSlab, kImgBox));
    busRideCount = 3;
    busRides[0] = BusRide{0, 10, 0};
    busRides[1] = BusRide{0, 11, 1};
    busRides[2] = BusRide{0, 249, 1};
    removeObject(10);
    EXPECT_EQ(currentLevel.objectCount, 249);
    EXPECT_EQ(currentLevel.objects[10].x, 11);
    EXPECT_EQ(currentLevel.objects[248].x, 249);
    // The 251st slot moved down as the first free one; every free slot is zero.
    const PlacedObject zero{};
    EXPECT_EQ(std::memcmp(&currentLevel.objects[249], &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&currentLevel.objects[250], &zero, sizeof zero), 0);
    // A ride naming the removed object is left as it is; later ones follow their bus.
    EXPECT_EQ(busRides[0].object, 10);
    EXPECT_EQ(busRides[1].object, 10);
    EXPECT_EQ(busRides[2].object, 248);
    // Removing past the end does nothing.
    removeObject(249);
    EXPECT_EQ(currentLevel.objectCount, 249);
}

TEST_F(WorldTest, TablesHoldFiftyAndRemoveByShifting) {
    for (int i = 0; i < 51; ++i) addEffect(int16_t(i), 0, kFlame);
    EXPECT_EQ(effectCount, 50);
    EXPECT_EQ(effects[49].x, 49);
    EXPECT_EQ(effects[50].kind, 0);  // the 51st was not added
    EXPECT_EQ(effects[0].timer, 4);
    removeEffect(0);
    EXPECT_EQ(effectCount, 49);
    EXPECT_EQ(effects[0].x, 1);
    EXPECT_EQ(effects[49].kind, 0);
    for (int i = 0; i < 51; ++i) addMissile(int16_t(i), 0, 7, 500, kFallingBomb, 0);
    EXPECT_EQ(missileCount, 50);
    removeMissile(49);
    EXPECT_EQ(missileCount, 49);
    EXPECT_EQ(missiles[49].state, 0);
    removeMissile(60);
    EXPECT_EQ(missileCount, 49);
}

TEST_F(WorldTest, BusRideTableHoldsTen) {
    for (int i = 0; i < 12; ++i) addObject(placed(int16_t(i * 10), 0, kBusRight, 0));
    for (uint16_t i = 0; i < 12; ++i) startBusRide(i);
    EXPECT_EQ(busRideCount, 10);
    EXPECT_FALSE(isBusIdle(9));
    EXPECT_TRUE(isBusIdle(10));
    EXPECT_EQ(busRides[3].rideStartX, 30);
    EXPECT_EQ(busRides[3].direction, 1);
    EXPECT_EQ(currentLevel.objects[3].image, 315);
    endBusRide(0);
    EXPECT_EQ(busRideCount, 9);
    EXPECT_EQ(busRides[0].object, 1);
    EXPECT_EQ(busRides[9].object, 0);
    EXPECT_TRUE(isBusIdle(0));
}

}  // namespace
