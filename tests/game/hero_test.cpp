// The hero's step: the jump law, falling, walking and turning, the view, the finish, the
// ceiling, the step-up, standing on objects and the hit animation.
#include "game/hero.h"
#include "game/world_tick.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

class HeroTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Hero images by number, so that the image chosen tells the situation.
        for (int i = 0; i < 22; ++i) heroImages[i] = uint16_t(500 + i);
        heroStandsAt(140, 80);
    }
    int worldX() const { return scrollX + heroX; }
    int worldY() const { return scrollY + heroY; }
    // One hero step at standard tick t.
    void stepAt(uint16_t t) {
        setTicks(t);
        heroStep();
    }
};

TEST(JumpLaw, DisplacementPerUpdate) {
    const int jump[] = {-4, -7, -9, -11, -12, -13, -13, -13, -12, -10, -8, -5, -1, 3, 8};
    for (int t = 1; t <= 15; ++t) EXPECT_EQ(jumpDisplacement(uint16_t(t), 4.0), jump[t - 1]) << t;
    const int fall[] = {0, 0, 1, 3, 5, 8};
    for (int t = 0; t <= 5; ++t) EXPECT_EQ(jumpDisplacement(uint16_t(t), 0.0), fall[t]) << t;
    // A fist launch rises for 23 updates.
    for (int t = 1; t <= 23; ++t) EXPECT_LT(jumpNumerator(uint16_t(t), 7.0), 0) << t;
    EXPECT_GT(jumpNumerator(24, 7.0), 0);
    EXPECT_EQ(jumpDisplacement(23, 7.0), -2);
    // Far out the law stays exact in its sign and saturates its size.
    EXPECT_GT(jumpNumerator(65535, 4.0), 0);
    EXPECT_EQ(jumpDisplacement(65535, 0.0), INT16_MAX);
}

TEST_F(HeroTest, FallFromRestMoves2_2_4_6_8) {
    currentLevel.boundBottom = 2000;
    stepAt(1000);  // nothing under the feet: the fall starts, t = 0 moves nothing
    EXPECT_TRUE(jumping);
    EXPECT_EQ(jumpSpeed, 0.0);
    EXPECT_EQ(worldY(), 80);
    const int moves[] = {2, 2, 4, 6, 8};
    for (int t = 1; t <= 5; ++t) {
        const int before = worldY();
        stepAt(uint16_t(1000 + t));
        EXPECT_EQ(worldY() - before, moves[t - 1]) << t;
        EXPECT_EQ(heroImage, 518);            // falling, never faced right
        EXPECT_EQ(heroY, 80 + moves[t - 1]);  // the view caught up before the move
    }
}

TEST_F(HeroTest, JumpRisesByTheLawAndLandsOnTheFloor) {
    facingRight = true;
    press(kKeyUp);
    stepAt(1000);
    EXPECT_TRUE(jumping);
    EXPECT_EQ(jumpSpeed, 4.0);
    EXPECT_EQ(worldY(), 80);
    const int rises[] = {4, 8, 10, 12, 12, 14, 14, 14, 12, 10, 8, 6, 2};
    for (int t = 1; t <= 13; ++t) {
        const int before = worldY();
        stepAt(uint16_t(1000 + t));
        EXPECT_EQ(before - worldY(), rises[t - 1]) << t;
        EXPECT_EQ(heroImage, 521);
        EXPECT_LT(jumpStep, 0);
    }
    release(kKeyUp);
    for (int t = 14; t < 40 && jumping; ++t) stepAt(uint16_t(1000 + t));
    EXPECT_FALSE(jumping);
    EXPECT_EQ(worldY() + 50, currentLevel.boundBottom);
    EXPECT_EQ(landedAtY, heroY);
}

TEST_F(HeroTest, CeilingEndsTheJump) {
    currentLevel.boundTop = 75;
    press(kKeyUp);
    stepAt(1000);
    stepAt(1001);  // D = -4: up to y 76
    EXPECT_EQ(worldY(), 76);
    stepAt(1002);  // one step to 74, where the ceiling at 75 blocks
    EXPECT_TRUE(headBlocked);
    EXPECT_FALSE(jumping);
    EXPECT_EQ(worldY(), 74);
    release(kKeyUp);
    stepAt(1003);  // nothing under the feet: a fall from rest
    EXPECT_TRUE(jumping);
    EXPECT_EQ(jumpSpeed, 0.0);
}

TEST_F(HeroTest, WalkCovers10PixelsAndTurningDoesNotMove) {
    facingLeft = true;
    press(kKeyRight);
    stepAt(1000);
    EXPECT_TRUE(facingRight);
    EXPECT_FALSE(facingLeft);
    EXPECT_EQ(worldX(), 140);
    EXPECT_EQ(walkFrame, 2);
    EXPECT_EQ(walkHold, 9);
    EXPECT_EQ(heroImage, 502);
    stepAt(1001);
    EXPECT_EQ(worldX(), 150);
    EXPECT_EQ(walkFrame, 3);
    EXPECT_EQ(heroImage, 503);
    stepAt(1002);
    EXPECT_EQ(worldX(), 160);
    release(kKeyRight);
    press(kKeyLeft);
    stepAt(1003);  // turns left
    EXPECT_EQ(worldX(), 160);
    EXPECT_EQ(heroImage, 508);
    stepAt(1004);
    EXPECT_EQ(worldX(), 150);
    EXPECT_EQ(heroImage, 6 + 500 + walkFrame);
    // Idle: the walk hold runs out and the standing frame comes back.
    release(kKeyLeft);
    for (int i = 0; i < 9; ++i) stepAt(uint16_t(1005 + i));
    EXPECT_EQ(walkFrame, 2);
    EXPECT_EQ(heroImage, 508);
}

TEST_F(HeroTest, BlockedWalkStillAdvancesTheFrame) {
    facingRight = true;
    addObject(placed(140 + 45, 80 - 20, kSlab, kImgWall));
    press(kKeyRight);
    stepAt(1000);
    EXPECT_EQ(worldX(), 140);
    EXPECT_EQ(walkFrame, 3);
    // The right bound blocks likewise.
    currentLevel.objectCount = 0;
    currentLevel.boundRight = 140 + 50 + 4;
    stepAt(1001);
    stepAt(1002);
    EXPECT_EQ(worldX(), 144);  // 2 steps, then the bound at x + 50
    EXPECT_EQ(walkFrame, 5);
    stepAt(1003);
    EXPECT_EQ(walkFrame, 0);
}

TEST_F(HeroTest, RightAndLeftTogetherOnlyTurn) {
    facingRight = true;
    press(kKeyRight);
    press(kKeyLeft);
    stepAt(1000);
    EXPECT_EQ(worldX(), 150);  // right once, then the turn to the left
    EXPECT_TRUE(facingLeft);
    for (int i = 1; i <= 4; ++i) {
        stepAt(uint16_t(1000 + i));
        EXPECT_EQ(worldX(), 150);
        EXPECT_TRUE(facingLeft);
    }
}

TEST_F(HeroTest, EscEndsAWalkAfterOneStep) {
    facingRight = true;
    press(kKeyRight);
    press(kKeyEsc);
    stepAt(1000);
    EXPECT_EQ(worldX(), 142);
}

TEST_F(HeroTest, ViewCatchesUpTo140And80) {
    heroStandsAt(200, 30);
    stepAt(1000);
    EXPECT_EQ(heroX, 192);
    EXPECT_EQ(scrollX, 8);
    EXPECT_EQ(heroY, 80);
    EXPECT_EQ(scrollY, -50);
    EXPECT_EQ(cameraStepX, 8);
    EXPECT_EQ(cameraStepY, 50);
    for (int i = 1; i < 30; ++i) stepAt(uint16_t(1000 + i));
    EXPECT_EQ(heroX, 146);  // within 6 pixels of 140 the view stays
    EXPECT_EQ(worldX(), 200);
    EXPECT_EQ(worldY(), 30);
    heroStandsAt(100, 80);
    for (int i = 0; i < 30; ++i) stepAt(uint16_t(1100 + i));
    EXPECT_EQ(heroX, 134);
    EXPECT_EQ(worldX(), 100);
}

TEST_F(HeroTest, FinishReachedByFeetWalkAndFall) {
    // Under the feet while standing.
    currentLevel.finishX = 140 + 15;
    currentLevel.finishY = 80 + 35;
    stepAt(1000);
    EXPECT_TRUE(levelDone);
    // In front of the right probe while walking: the walk goes on.
    levelDone = false;
    heroStandsAt(140, 80);
    currentLevel.finishX = 140 + 45;
    currentLevel.finishY = 80 + 15;
    facingRight = true;
    press(kKeyRight);
    stepAt(1001);
    EXPECT_TRUE(levelDone);
    EXPECT_EQ(worldX(), 150);
    release(kKeyRight);
    // Passed through in the middle of a fall.
    levelDone = false;
    heroStandsAt(140, 80);
    currentLevel.boundBottom = 2000;
    currentLevel.finishX = 140 + 15;
    currentLevel.finishY = 80 + 60;
    stepAt(1002);
    for (int t = 1; t <= 8 && !levelDone; ++t) stepAt(uint16_t(1002 + t));
    EXPECT_TRUE(levelDone);
    EXPECT_TRUE(jumping);
}

TEST_F(HeroTest, StandsOnTheLastObjectFoundButNotOnFlies) {
    currentLevel.boundBottom = 2000;
    addObject(placed(140, 80 + 45, kSlab, kImgSlab));
    addObject(placed(140, 80 + 45, kWaterFly, kImgSlab));
    addObject(placed(130, 80 + 45, kBusLeft, kImgSlab));
    stepAt(1000);
    EXPECT_TRUE(onGround);
    EXPECT_FALSE(jumping);
    EXPECT_EQ(standingOn, 2);
    EXPECT_EQ(worldY(), 80);
}

TEST_F(HeroTest, StepUpLiftsOntoALowObject) {
    landedAtY = 0;
    liftFromY = 1;
    addObject(placed(140 + 35, 80 + 40, kSlab, kImgBox));
    stepAt(1000);
    EXPECT_EQ(worldY(), 75);
    EXPECT_EQ(liftFromY, 80);
    // With nothing to stand on the lifted hero falls in the next update.
    stepAt(1001);
    EXPECT_TRUE(jumping);
}

TEST_F(HeroTest, StepUpSkippedAfterLandingWithoutArrows) {
    landedAtY = liftFromY = 80;
    addObject(placed(140 + 35, 80 + 40, kSlab, kImgBox));
    stepAt(1000);
    EXPECT_EQ(worldY(), 80);
}

TEST_F(HeroTest, HitFreezesTheHeroFor15Updates) {
    facingRight = true;
    press(kKeyRight);
    startHeroHit();
    std::vector<uint16_t> images;
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(hitActive) << i;
        setTicks(uint16_t(1000 + i));
        worldTick();
        images.push_back(heroImage);
    }
    EXPECT_FALSE(hitActive);
    EXPECT_EQ(worldX(), 140);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(images[i], 515 + i / 5) << i;
    // Facing neither way, the standing image stays.
    facingRight = false;
    startHeroHit();
    worldTick();
    EXPECT_EQ(heroImage, 500);
    // Now the hero moves again.
    hitActive = false;
    facingRight = true;
    setTicks(1100);
    worldTick();
    EXPECT_EQ(worldX(), 150);
}

}  // namespace
