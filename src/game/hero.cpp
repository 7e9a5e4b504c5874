// The hero's step in each world update: the hit animation, walking, jumping and falling
// under the jump law, the probes that let him stand on, bump into and climb onto placed
// objects, the finish test, his image and the view that follows him. The hero is held in
// screen coordinates, so every probe and every object is taken on the screen here.
#include "game/hero.h"

#include <initializer_list>

#include "game/collision.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "input/keyboard.h"
#include "input/timer.h"

namespace {

// A probe: a rectangle fixed to the hero's top-left corner, tested along its diagonal.
struct Probe {
    int16_t left, top, right, bottom;
};
constexpr Probe kFeet{10, 40, 30, 50};
constexpr Probe kRight{40, 10, 50, 30};
constexpr Probe kLeft{-10, 10, 0, 30};
constexpr Probe kHead{10, -10, 30, 0};
constexpr Probe kStepA{10, 30, 40, 45};
constexpr Probe kStepB{0, 30, 30, 45};

// The hero's screen target, which the view brings him back to.
constexpr int16_t kTargetX = 140, kTargetY = 80;

bool keyDown(uint8_t key) { return KeyStateTable[key] != 0; }
bool escDown() { return keyDown(kKeyEsc); }

bool probeTouchesImage(const Probe& p, int32_t ox, int32_t oy, uint16_t image) {
    return probeTouches(heroX + p.left, heroY + p.top, heroX + p.right, heroY + p.bottom, ox, oy,
                        image);
}

// Whether the probe touches placed object i; a kind that does not block the hero (the
// water fly) is never touched.
bool probeTouchesObject(const Probe& p, uint16_t i) {
    const PlacedObject& o = currentLevel.objects[i];
    if (!kindBlocksHero(o.kind)) return false;
    return probeTouchesImage(p, int16_t(o.x - scrollX), int16_t(o.y - scrollY), o.image);
}

bool probeTouchesAnyObject(const Probe& p) {
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i)
        if (probeTouchesObject(p, i)) return true;
    return false;
}

// Every object under the feet counts as ground; the last one found is stored in standingOn.
bool feetFindObjects() {
    bool found = false;
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        if (probeTouchesObject(kFeet, i)) {
            standingOn = int16_t(i);
            found = true;
        }
    }
    return found;
}

// The finish test: a probe touching the finish marker finishes the level.
void finishTest(const Probe& p) {
    if (probeTouchesImage(p, int16_t(currentLevel.finishX - scrollX),
                          int16_t(currentLevel.finishY - scrollY), heroImages[kFinishMarker]))
        levelDone = true;
}

// The level's bounds, against the hero's world position.
bool floorBelow() { return heroWorldY() + 50 >= currentLevel.boundBottom; }
bool rightWall() { return heroWorldX() + 50 >= currentLevel.boundRight; }
bool leftWall() { return heroWorldX() <= currentLevel.boundLeft; }
bool ceilingAbove() { return heroWorldY() <= currentLevel.boundTop; }

// Falling and rising show the facing-left images until the hero has faced right.
uint16_t fallingImage() {
    return facingRight ? heroImages[kHeroFallRight] : heroImages[kHeroFallLeft];
}
uint16_t risingImage() {
    return facingRight ? heroImages[kHeroRiseRight] : heroImages[kHeroRiseLeft];
}

void startJump(double speed) {
    jumping = true;
    jumpStartTick = standardTicks();
    jumpSpeed = speed;
    jumpStep = 0;
}

// One walk of up to 10 pixels in 2-pixel steps; the walk frame advances even when the
// first step is blocked.
void walk(int16_t direction) {
    const Probe& probe = direction > 0 ? kRight : kLeft;
    const int16_t start = heroX;
    bool blocked = false;
    do {
        if ((direction > 0 ? rightWall() : leftWall()) || probeTouchesAnyObject(probe))
            blocked = true;
        finishTest(probe);
        if (!blocked) heroX = int16_t(heroX + 2 * direction);
    } while (!(direction > 0 ? heroX >= start + 10 : heroX <= start - 10) && !blocked &&
             !escDown());
    walkFrame = walkFrame >= 5 ? 0 : uint16_t(walkFrame + 1);
}

void arrowKey(uint8_t key, bool& facing, bool& other, int16_t direction) {
    if (!keyDown(key)) return;
    walkHold = 9;
    if (!facing) {
        facing = true;
        other = false;
        walkFrame = 2;
        return;
    }
    walk(direction);
}

void catchUpView() {
    if (heroX != kTargetX) {
        if (heroX > kTargetX) {
            cameraStepX = int16_t((heroX - kTargetX) / 7);
            scrollX = int16_t(scrollX + cameraStepX);
            heroX = int16_t(heroX - cameraStepX);
        } else {
            cameraStepX = int16_t((kTargetX - heroX) / 7);
            scrollX = int16_t(scrollX - cameraStepX);
            heroX = int16_t(heroX + cameraStepX);
        }
    }
    if (heroY > kTargetY) {
        cameraStepY = int16_t(heroY - kTargetY);
        scrollY = int16_t(scrollY + cameraStepY);
        heroY = int16_t(heroY - cameraStepY);
    } else if (heroY < kTargetY) {
        cameraStepY = int16_t(kTargetY - heroY);
        scrollY = int16_t(scrollY - cameraStepY);
        heroY = int16_t(heroY + cameraStepY);
    }
}

void stepUp() {
    if (jumping) return;
    if (landedAtY == liftFromY && !keyDown(kKeyRight) && !keyDown(kKeyLeft)) return;
    for (const Probe* probe : {&kStepA, &kStepB}) {
        const uint16_t count = liveObjectCount();
        for (uint16_t i = 0; i < count; ++i) {
            if (probeTouchesObject(*probe, i)) {
                liftFromY = heroY;
                heroY = int16_t(heroY - 5);
            }
        }
    }
}

void verticalMovement() {
    const uint16_t t = uint16_t(standardTicks() - jumpStartTick);
    const int32_t numerator = jumpNumerator(t, jumpSpeed);
    jumpStep = numerator / 10.0;
    const int32_t d = jumpDisplacement(t, jumpSpeed);
    const int32_t start = heroY;
    onGround = false;
    if (numerator > 0) {
        do {
            heroImage = fallingImage();
            standingOn = -1;
            bool ground = floorBelow();
            if (!ground) ground = feetFindObjects();
            if (ground) onGround = true;
            finishTest(kFeet);
            if (!onGround) heroY = int16_t(heroY + 2);
        } while (!(heroY >= start + d) && !onGround && !escDown());
        landedAtY = heroY;
    }
    headBlocked = false;
    if (numerator < 0) {
        do {
            heroImage = risingImage();
            if (ceilingAbove() || probeTouchesAnyObject(kHead)) headBlocked = true;
            finishTest(kHead);
            if (!headBlocked) heroY = int16_t(heroY - 2);
        } while (!(heroY <= start + d) && !headBlocked && !escDown());
        if (headBlocked) jumping = false;
    }
    if (onGround) jumping = false;
}

}  // namespace

int32_t jumpNumerator(uint16_t t, double speed) {
    // 3t² − 10·s·t, ten times the displacement 0.3t² − s·t; s is 0, 4 or 7, held whole.
    const int64_t tt = t, s = int64_t(speed);
    const int64_t v = 3 * tt * tt - 10 * s * tt;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

int16_t jumpDisplacement(uint16_t t, double speed) {
    // The displacement rounded to the nearest pixel, halves upward: floor((3t² − 10st + 5)
    // / 10). Beyond the 16-bit range it saturates; the floor stops such a fall first.
    const int64_t tt = t, s = int64_t(speed);
    const int64_t v = 3 * tt * tt - 10 * s * tt + 5;
    int64_t d = v / 10;
    if (v % 10 != 0 && v < 0) --d;
    return d > INT16_MAX ? INT16_MAX : d < INT16_MIN ? INT16_MIN : int16_t(d);
}

void startHeroHit() {
    hitActive = true;
    hitFrame = 0;
    hitTimer = 5;
}

void heroHitStep() {
    if (hitTimer > 0) --hitTimer;
    const uint8_t frame = hitFrame <= 2 ? hitFrame : 2;
    if (facingRight)
        heroImage = heroImages[kHeroHitRight + frame];
    else if (facingLeft)
        heroImage = heroImages[kHeroHitLeft + frame];
    if (hitTimer == 0) {
        hitTimer = 5;
        ++hitFrame;
    }
    if (hitFrame >= 3) hitActive = false;
}

void heroStep() {
    if (walkHold > 0) --walkHold;
    if (walkHold == 0) walkFrame = 2;

    onGround = false;
    headBlocked = false;
    standingOn = -1;
    bool ground = floorBelow();
    if (feetFindObjects()) ground = true;
    if (ground) onGround = true;

    finishTest(kFeet);

    if (keyDown(kKeyUp) && onGround && !jumping) startJump(4.0);
    if (!onGround && !jumping) startJump(0.0);

    arrowKey(kKeyRight, facingRight, facingLeft, 1);
    arrowKey(kKeyLeft, facingLeft, facingRight, -1);

    catchUpView();

    if (facingRight)
        heroImage = heroImages[kHeroWalkRight + (walkFrame <= 5 ? walkFrame : 2)];
    else if (facingLeft)
        heroImage = heroImages[kHeroWalkLeft + (walkFrame <= 5 ? walkFrame : 2)];

    stepUp();

    if (jumping) verticalMovement();
}
