// The acting things of the world: shots and effects, water flies, enemies, bombs, bubbles,
// ice men, houses, fists, score bars and buses, and the order of one world update.
#include "game/buses.h"
#include "game/creatures.h"
#include "game/effects.h"
#include "game/missiles.h"
#include "game/world_tick.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

// The hero's world position in these tests (view origin 0, 0).
constexpr int16_t kHx = 140, kHy = 80;

class ObjectsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Effects can then be drawn without a page.
        numberImageLists();
        heroX = kHx;
        heroY = kHy;
        heroImage = kImgHero;
        for (auto& e : heroImages) e = kImgHero;
        heroImages[22] = kImgFinish;
    }
    PlacedObject& obj(uint16_t i) { return currentLevel.objects[i]; }
};

// --- Shots and effects ------------------------------------------------------------------

TEST_F(ObjectsTest, ShotFliesAndEndsOnTheFloorOrAnObject) {
    currentLevel.boundBottom = 500;
    addEffect(600, 500, kShotLeft);  // at the floor: ends at once
    addEffect(-100, 300, kShotRight);
    shotStep();
    ASSERT_EQ(effectCount, 2);
    EXPECT_EQ(effects[0].kind, 3);
    EXPECT_EQ(effects[0].x, -100);  // moved into the ended shot's place: waits
    EXPECT_EQ(effects[1].kind, 1);
    EXPECT_EQ(effects[1].x, 595);
    EXPECT_EQ(effects[1].y, 495);
    shotStep();
    EXPECT_EQ(effects[0].x, -87);
    // A water fly in its way ends it like any object, and is not affected.
    addObject(placed(-60, 290, kWaterFly, kImgBox));
    shotStep();
    shotStep();
    shotStep();
    EXPECT_EQ(effectCount, 2);
    EXPECT_EQ(effects[1].kind, 1);
    EXPECT_EQ(effects[1].x, -74 - 5);
    EXPECT_EQ(effects[1].y, 295);
    EXPECT_EQ(currentLevel.objectCount, 1);
    EXPECT_FALSE(hitActive);
}

TEST_F(ObjectsTest, ShotHittingTheHeroFreezesHimInTheSameUpdate) {
    addEffect(int16_t(kHx + 30), int16_t(kHy + 20), kShotLeft);
    currentLevel.boundBottom = int16_t(kHy + 50);
    facingRight = true;
    press(kKeyRight);
    worldTick();
    EXPECT_TRUE(hitActive);
    EXPECT_EQ(hitFrame, 0);
    EXPECT_EQ(hitTimer, 4);  // the hit step already ran once
    EXPECT_EQ(heroX, kHx);   // and the hero did not walk
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].kind, 1);
    EXPECT_EQ(effects[0].x, kHx + 25);
    EXPECT_EQ(effects[0].y, kHy + 15);
}

TEST_F(ObjectsTest, ExplosionsLastFourFramesFlamesForEver) {
    addEffect(0, 0, kExplosion);
    addEffect(0, 0, kFlame);
    std::vector<uint16_t> flame;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(effects[0].kind, 1) << frame;
        drawEffects();
    }
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].kind, 2);
    // The explosion's removal left the flame unvisited in that frame: its timer is 1.
    EXPECT_EQ(effects[0].timer, 1);
    drawEffects();
    EXPECT_EQ(effects[0].timer, 4);
    drawEffects();
    EXPECT_EQ(effects[0].timer, 3);
}

// An ending explosion is drawn in its last frame and then removed; the entry that moves into
// its slot is neither drawn nor aged in that frame, and is in the next one.
TEST_F(ObjectsTest, DrawEffectsDrawsThenRemovesAndSkipsTheMovedSlot) {
    fireImages[16] = kImgBox;  // the explosion's last image; its top-left pixel is the key
    addEffect(0, 0, kExplosion);
    addEffect(100, 0, kExplosion);
    effects[0].timer = effects[1].timer = 1;
    // Pixel (x + 1, 1) of page 0: inside the box, past its key pixel.
    const auto drawn = [](int x) { return vgaPlane((x + 1) & 3)[80 + ((x + 1) >> 2)] != 0; };
    drawEffects();
    EXPECT_TRUE(drawn(0));
    EXPECT_FALSE(drawn(100));
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].x, 100);
    EXPECT_EQ(effects[0].timer, 1);
    EXPECT_EQ(effects[1].kind, 0);  // the first free slot moved down too
    drawEffects();
    EXPECT_TRUE(drawn(100));
    EXPECT_EQ(effectCount, 0);
}

// --- Water flies --------------------------------------------------------------------------

TEST_F(ObjectsTest, FlyTakenForPointsLeavesAFlame) {
    addObject(placed(int16_t(kHx + 30), int16_t(kHy + 20), kWaterFly, kImgBox));
    addObject(placed(int16_t(kHx + 30), int16_t(kHy + 20), kWaterFly, kImgBox));
    addObject(placed(900, 900, kSlab, kImgBox));
    creaturesStep();
    // The second fly moved into the first one's place and waits for the next update.
    EXPECT_EQ(currentLevel.objectCount, 2);
    EXPECT_EQ(score, 200);
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].kind, 2);
    EXPECT_EQ(effects[0].x, kHx + 35);
    EXPECT_EQ(effects[0].y, kHy + 25);
    // With a full effect table there is no flame, but the points and the removal stay.
    for (int i = 0; i < 49; ++i) addEffect(0, 0, kFlame);
    creaturesStep();
    EXPECT_EQ(currentLevel.objectCount, 1);
    EXPECT_EQ(score, 400);
    EXPECT_EQ(effectCount, 50);
}

TEST_F(ObjectsTest, FlyAboveTheHeroDropsBombsEvery50Updates) {
    addObject(placed(int16_t(kHx + 20), int16_t(kHy - 150), kWaterFly, kImgBox));
    creaturesStep();
    EXPECT_EQ(obj(0).x, kHx + 20);
    EXPECT_EQ(obj(0).y, kHy - 150);
    ASSERT_EQ(missileCount, 1);
    EXPECT_EQ(missiles[0].state, 1);
    EXPECT_EQ(missiles[0].life, 500);
    EXPECT_EQ(missiles[0].image, 312);
    EXPECT_EQ(missiles[0].x, kHx + 20);
    EXPECT_EQ(obj(0).phase, 50);
    for (int i = 0; i < 49; ++i) creaturesStep();
    EXPECT_EQ(missileCount, 1);
    creaturesStep();
    EXPECT_EQ(missileCount, 2);
    // With 50 missiles live the cool-down stays at 0 and the fly tries every update.
    while (missileCount < 50) addMissile(0, 0, 0, 500, kFallingBomb, 0);
    obj(0).phase = 1;
    creaturesStep();
    EXPECT_EQ(obj(0).phase, 0);
    creaturesStep();
    EXPECT_EQ(obj(0).phase, 0);
    removeMissile(0);
    creaturesStep();
    EXPECT_EQ(obj(0).phase, 50);
    EXPECT_EQ(missileCount, 50);
}

TEST_F(ObjectsTest, FollowersNeed70_140_210Pixels) {
    struct Case {
        int distance;
        bool moves[3];
    } cases[] = {{69, {false, false, false}},
                 {70, {true, false, false}},
                 {140, {true, true, false}},
                 {209, {true, true, false}},
                 {210, {true, true, true}}};
    for (const Case& c : cases) {
        currentLevel.objectCount = 0;
        std::memset(currentLevel.objects, 0, sizeof currentLevel.objects);
        for (int i = 0; i < 3; ++i)
            addObject(placed(int16_t(kHx - c.distance), int16_t(kHy - 150), kWaterFly, kImgBox));
        creaturesStep();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(obj(uint16_t(i)).x, kHx - c.distance + (c.moves[i] ? 5 : 0))
                << c.distance << " fly " << i;
    }
    // Vertically each fly heads for the point 150 pixels above the hero.
    currentLevel.objectCount = 0;
    addObject(placed(kHx, int16_t(kHy - 150 - 60), kWaterFly, kImgBox));
    addObject(placed(kHx, int16_t(kHy - 150 + 30), kWaterFly, kImgBox));
    addObject(placed(kHx, int16_t(kHy - 150 + 29), kWaterFly, kImgBox));
    creaturesStep();
    EXPECT_EQ(obj(0).y, kHy - 150 - 55);
    EXPECT_EQ(obj(1).y, kHy - 150 + 25);
    EXPECT_EQ(obj(2).y, kHy - 150 + 29);
}

// --- Enemies ------------------------------------------------------------------------------

TEST_F(ObjectsTest, EnemyBacksOffOrRunsTowardTheHero) {
    currentLevel.boundBottom = int16_t(kHy + 60);  // enemies at kHy stand on the floor
    addObject(placed(int16_t(kHx + 50), kHy, kEnemy, kImgEnemy));   // too near: backs off
    addObject(placed(int16_t(kHx - 300), kHy, kEnemy, kImgEnemy));  // far: runs toward
    addObject(placed(int16_t(kHx + 400), kHy, kEnemy, kImgEnemy));  // out of reach
    addObject(placed(kHx, int16_t(kHy + 200), kEnemy, kImgEnemy));  // out of reach below
    creaturesStep();
    EXPECT_EQ(obj(0).x, kHx + 57);
    EXPECT_EQ(obj(0).image, 301);  // walking right, frame 1
    EXPECT_EQ(obj(1).x, kHx - 290);
    EXPECT_EQ(obj(1).image, 301);
    EXPECT_EQ(obj(2).x, kHx + 400);
    EXPECT_EQ(obj(2).image, kImgEnemy);
    EXPECT_EQ(obj(3).y, kHy + 200);
    creaturesStep();
    creaturesStep();
    EXPECT_EQ(obj(0).phase & 3, 0);  // frames 1, 2, 0
    EXPECT_EQ(obj(0).image, 300);
    obj(1).x = int16_t(kHx + 300);
    creaturesStep();
    EXPECT_EQ(obj(1).x, kHx + 290);
    EXPECT_EQ(obj(1).image, 304);  // walking left, frame 1
}

TEST_F(ObjectsTest, EnemyStopsAtAnEdgeAndAims) {
    // No floor near and nothing under the support rectangle at the next position.
    addObject(placed(int16_t(kHx + 50), kHy, kEnemy, kImgEnemy));
    creaturesStep();
    EXPECT_EQ(obj(0).x, kHx + 50);
    EXPECT_EQ(obj(0).image, 308);  // aiming left: the hero is to its left
    EXPECT_EQ(obj(0).phase & 0x08, 0x08);
    creaturesStep();
    EXPECT_EQ(obj(0).image, 309);  // the shooting pose follows the aiming one
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].kind, 4);
    EXPECT_EQ(effects[0].x, kHx + 50 - 11);
    EXPECT_EQ(effects[0].y, kHy + 35);
    EXPECT_EQ(obj(0).counter, 19);
    // Something under its support rectangle, a water fly too, carries it.
    addObject(placed(int16_t(kHx + 65), int16_t(kHy + 45), kWaterFly, kImgBox));
    obj(0).counter = 5;
    creaturesStep();
    EXPECT_EQ(obj(0).x, kHx + 57);
}

TEST_F(ObjectsTest, EnemyInRangeFiresEvery21Updates) {
    currentLevel.boundBottom = int16_t(kHy + 60);
    addObject(placed(int16_t(kHx - 150), kHy, kEnemy, kImgEnemy));
    std::vector<int> shots;
    for (int update = 1; update <= 44; ++update) {
        const uint16_t before = effectCount;
        creaturesStep();
        EXPECT_EQ(obj(0).x, kHx - 150);
        if (effectCount > before) shots.push_back(update);
    }
    EXPECT_EQ(shots, (std::vector<int>{2, 23, 44}));
    EXPECT_EQ(effects[0].kind, 3);
    EXPECT_EQ(effects[0].x, kHx - 150 + 42);
}

TEST_F(ObjectsTest, EnemyKeepsItsAimWhileFarAndOverTheHeroDoesNotFire) {
    currentLevel.boundBottom = int16_t(kHy + 60);
    addObject(placed(int16_t(kHx + 500), kHy, kEnemy, kImgEnemy, 0x08, 0));
    obj(0).image = 306;
    creaturesStep();
    EXPECT_EQ(obj(0).phase, 0x08);
    EXPECT_EQ(effectCount, 0);
    obj(0).x = int16_t(kHx + 350);
    creaturesStep();
    EXPECT_EQ(effectCount, 1);
    EXPECT_EQ(obj(0).counter, 19);
    // Right above the hero and unsupported: it aims, then changes pose without a shot.
    currentLevel.objectCount = 0;
    addObject(placed(kHx, int16_t(kHy - 100), kEnemy, kImgEnemy));
    effectCount = 0;
    creaturesStep();
    EXPECT_EQ(obj(0).image, 306);
    creaturesStep();
    EXPECT_EQ(obj(0).image, 307);
    EXPECT_EQ(effectCount, 0);
    EXPECT_EQ(obj(0).counter, 19);
}

// --- Bombs and bubbles ----------------------------------------------------------------------

TEST_F(ObjectsTest, BombDamagesOnlyTheHighestIndexObjectTouched) {
    addObject(placed(100, 100, kHouse, kImgBox));
    addObject(placed(105, 100, kIceMan, kImgBox));
    addMissile(95, 106, 312, 500, kFallingBomb, 0);
    missilesStep();
    EXPECT_EQ(missileCount, 0);
    EXPECT_EQ(obj(0).phase, 0);
    EXPECT_EQ(obj(1).phase, 1);
    EXPECT_EQ(obj(1).image, 109);
    ASSERT_EQ(effectCount, 1);
    EXPECT_EQ(effects[0].kind, 1);
    EXPECT_EQ(effects[0].x, 85);
    EXPECT_EQ(effects[0].y, 100);
}

TEST_F(ObjectsTest, DamageStopsAtTheLastFrame) {
    addObject(placed(100, 100, kHouse, kImgBox, 5));
    addObject(placed(300, 100, kIceMan, kImgBox, 2));
    for (int bomb = 0; bomb < 3; ++bomb) {
        addMissile(95, 106, 312, 500, kFallingBomb, 0);
        addMissile(295, 106, 312, 500, kFallingBomb, 0);
        missilesStep();
        missilesStep();
    }
    EXPECT_EQ(obj(0).phase, 6);
    EXPECT_EQ(obj(0).image, 107);
    EXPECT_EQ(obj(1).phase, 3);
    EXPECT_EQ(obj(1).image, 111);
}

TEST_F(ObjectsTest, BombOnTheFloorOrTheHeroOrOutOfLifeDamagesNothing) {
    currentLevel.boundBottom = 300;
    addObject(placed(95, 300, kHouse, kImgBox));      // below the floor line
    addMissile(100, 296, 312, 500, kFallingBomb, 0);  // lands on the floor
    addMissile(int16_t(kHx + 35), int16_t(kHy + 10), 312, 500, kFallingBomb, 0);  // on the hero
    addMissile(-500, -500, 312, 1, kFallingBomb, 0);  // its life runs out
    addMissile(-500, -900, 312, 9, kFallingBomb, 0);  // falls on
    const int32_t before = score;
    // Each removal makes the next bomb wait: the first update ends the floor bomb and the
    // spent one, the second the one on the hero, and only the third moves the last bomb.
    missilesStep();
    missilesStep();
    missilesStep();
    EXPECT_EQ(missileCount, 1);
    EXPECT_EQ(missiles[0].y, -900 + 4);
    EXPECT_EQ(missiles[0].life, 8);
    EXPECT_EQ(effectCount, 3);
    EXPECT_EQ(obj(0).phase, 0);
    EXPECT_EQ(score, before);
}

TEST_F(ObjectsTest, RemovedMissileLetsTheNextWait) {
    currentLevel.boundBottom = 300;
    addMissile(0, 296, 312, 500, kFallingBomb, 0);
    addMissile(0, 0, 312, 500, kFallingBomb, 0);
    missilesStep();
    ASSERT_EQ(missileCount, 1);
    EXPECT_EQ(missiles[0].y, 0);
    missilesStep();
    EXPECT_EQ(missiles[0].y, 4);
}

TEST_F(ObjectsTest, BubbleRisesDriftsAndGives100Points) {
    seedRandom(1234);
    addMissile(500, 500, 120, 500, kRisingBubble, -1);
    for (int i = 1; i <= 20; ++i) {
        const int16_t x = missiles[0].x;
        missilesStep();
        EXPECT_EQ(missiles[0].y, 500 - 2 * i);
        EXPECT_GE(missiles[0].x - x, -3);
        EXPECT_LE(missiles[0].x - x, 0);
    }
    EXPECT_EQ(missiles[0].life, 480);
    // Caught by the hero.
    missiles[0].x = int16_t(kHx + 35);
    missiles[0].y = int16_t(kHy + 10);
    missilesStep();
    EXPECT_EQ(missileCount, 0);
    EXPECT_EQ(score, 100);
    // Bubbles pass through objects and end when their life is out.
    addObject(placed(0, 0, kSlab, kImgSlab));
    addMissile(-5, 10, 120, 1, kRisingBubble, 0);
    missilesStep();
    EXPECT_EQ(missileCount, 1);
    EXPECT_EQ(missiles[0].life, 0);
    missilesStep();
    EXPECT_EQ(missileCount, 0);
    EXPECT_EQ(effectCount, 0);
}

// --- Ice men, fists and score bars ---------------------------------------------------------

TEST_F(ObjectsTest, IceManReleasesABubbleEveryTenthCount) {
    addObject(placed(int16_t(kHx + 100), kHy, kIceMan, kImgBox, 0, 9));
    addObject(placed(int16_t(kHx + 200), kHy, kIceMan, kImgBox, 0, 9));  // too far
    addObject(placed(int16_t(kHx + 100), kHy, kIceMan, kImgBox, 1, 9));  // melted
    setTicks(18 * 70);
    objectsStep();
    EXPECT_EQ(obj(0).counter, 10);
    EXPECT_EQ(obj(1).counter, 9);
    EXPECT_EQ(obj(2).counter, 9);
    ASSERT_EQ(missileCount, 1);
    EXPECT_EQ(missiles[0].state, 2);
    EXPECT_EQ(missiles[0].image, 120);
    EXPECT_EQ(missiles[0].life, 500);
    EXPECT_EQ(missiles[0].x, kHx + 100);
    EXPECT_TRUE(missiles[0].drift == -1 || missiles[0].drift == 0);
    // Several updates at one tick value count once each; other tick values do not count.
    objectsStep();
    objectsStep();
    EXPECT_EQ(obj(0).counter, 12);
    setTicks(18 * 70 + 1);
    objectsStep();
    EXPECT_EQ(obj(0).counter, 12);
    // A full missile table loses the bubble, the count goes on; at 100 it stops.
    while (missileCount < 50) addMissile(0, 0, 0, 500, kFallingBomb, 0);
    obj(0).counter = 19;
    setTicks(18 * 71);
    objectsStep();
    EXPECT_EQ(obj(0).counter, 20);
    EXPECT_EQ(missileCount, 50);
    obj(0).counter = 100;
    objectsStep();
    EXPECT_EQ(obj(0).counter, 100);
}

TEST_F(ObjectsTest, FistLaunchesHoldsAndRetractsAfter90Updates) {
    addObject(placed(100, 100, kFist, 205));
    standingOn = 0;
    objectsStep();
    EXPECT_EQ(obj(0).image, 206);
    EXPECT_EQ(obj(0).phase, 90);
    EXPECT_TRUE(jumping);
    EXPECT_EQ(jumpSpeed, 7.0);
    jumping = false;
    objectsStep();  // still on it: held, no second launch
    EXPECT_EQ(obj(0).phase, 90);
    EXPECT_FALSE(jumping);
    standingOn = -1;
    for (int i = 0; i < 90; ++i) objectsStep();
    EXPECT_EQ(obj(0).phase, 0);
    EXPECT_EQ(obj(0).image, 206);
    objectsStep();
    EXPECT_EQ(obj(0).image, 205);
}

TEST_F(ObjectsTest, FistStoredLoadedWaitsUntilItCountedDown) {
    addObject(placed(100, 100, kFist, 205, 3));
    standingOn = 0;
    objectsStep();
    EXPECT_FALSE(jumping);
    EXPECT_EQ(obj(0).phase, 90);
    standingOn = -1;
    for (int i = 0; i < 90; ++i) objectsStep();
    standingOn = 0;
    objectsStep();
    EXPECT_TRUE(jumping);
}

TEST_F(ObjectsTest, ScoreBarShowsANewFrameEverySecondUpdate) {
    addObject(placed(0, 0, kScoreBar, 116));
    std::vector<int> phases;
    for (int i = 0; i < 8; ++i) {
        objectsStep();
        phases.push_back(obj(0).phase);
    }
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));
    EXPECT_EQ(obj(0).image, 116);
    objectsStep();
    objectsStep();
    EXPECT_EQ(obj(0).image, 117);
}

// --- Buses ----------------------------------------------------------------------------------

TEST_F(ObjectsTest, BusCarriesTheHeroAndEndsAtOnceWhenHeLeavesInItsColumn) {
    addObject(placed(120, 200, kBusLeft, 0));
    updateBuses();
    EXPECT_EQ(busRideCount, 0);  // nobody on it
    standingOn = 0;
    updateBuses();
    ASSERT_EQ(busRideCount, 1);
    EXPECT_EQ(obj(0).x, 120);  // the new ride drives from the next update on
    EXPECT_EQ(obj(0).image, 314);
    updateBuses();
    EXPECT_EQ(obj(0).x, 115);
    EXPECT_EQ(heroX, kHx - 5);
    standingOn = -1;
    updateBuses();
    EXPECT_EQ(obj(0).x, 110);
    EXPECT_EQ(busRideCount, 0);  // back in the column 100 .. 149
    EXPECT_EQ(heroX, kHx - 5);
}

TEST_F(ObjectsTest, BusTurnsAtTheBoundAndStopsInItsStartColumn) {
    currentLevel.boundLeft = 40;
    addObject(placed(120, 200, kBusLeft, 0));
    standingOn = 0;
    updateBuses();
    for (int i = 0; i < 6; ++i) updateBuses();  // carried to x 90, out of its column
    EXPECT_EQ(obj(0).x, 90);
    standingOn = -1;
    int lowest = obj(0).x, updates = 0;
    while (busRideCount > 0 && updates < 100) {
        updateBuses();
        lowest = std::min<int>(lowest, obj(0).x);
        ++updates;
    }
    EXPECT_EQ(busRideCount, 0);
    EXPECT_EQ(lowest, 30);         // turned where x + 5 fell below the left bound
    EXPECT_EQ(obj(0).x, 100);      // stopped on entering its start column
    EXPECT_EQ(obj(0).image, 315);  // facing right
}

TEST_F(ObjectsTest, BusTurnsAtAnObstacleAndShakesNearTheRightBound) {
    addObject(placed(300, 200, kBusLeft, 0));
    addObject(placed(285, 190, kSlab, kImgWall));  // across the probe at its left end
    standingOn = 0;
    updateBuses();
    updateBuses();
    EXPECT_EQ(busRides[0].direction, 1);
    EXPECT_EQ(obj(0).x, 305);
    EXPECT_EQ(obj(0).image, 315);
    // Within 90 pixels of the right bound it turns in every update.
    currentLevel.objectCount = 1;
    currentLevel.boundRight = 300 + 80;
    obj(0).x = 300;
    busRides[0].direction = 0;
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) {
        updateBuses();
        xs.push_back(obj(0).x);
    }
    EXPECT_EQ(xs, (std::vector<int>{305, 300, 305, 300}));
}

TEST_F(ObjectsTest, FullRideTableAndTheScanSkip) {
    for (int i = 0; i < 11; ++i) addObject(placed(int16_t(1000 + 200 * i), 0, kBusRight, 0));
    for (uint16_t i = 0; i < 10; ++i) startBusRide(i);
    for (uint16_t i = 0; i < 10; ++i) busRides[i].rideStartX = -5000;  // none ends
    standingOn = 10;
    updateBuses();
    EXPECT_EQ(busRideCount, 10);
    EXPECT_TRUE(isBusIdle(10));
    // A ride that ends lets the next one wait for the next update.
    standingOn = -1;
    currentLevel.boundRight = 30000;
    const int16_t second = obj(1).x;
    busRides[0].rideStartX = int16_t(obj(0).x + 5);  // ends after its first move
    busRideCount = 2;
    for (int i = 2; i < 11; ++i) busRides[i] = BusRide{};
    updateBuses();
    ASSERT_EQ(busRideCount, 1);
    EXPECT_EQ(busRides[0].object, 1);
    EXPECT_EQ(obj(1).x, second);
}

}  // namespace
