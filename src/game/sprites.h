// The sprites of the game: the five image lists that start-up fills by image name, the
// names of their entries, and the drawing of a sprite. The game and the editor include it;
// the start-up of the program fills the lists through findImagesByName.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

// The image files the game's images come from, in load order. Their images are numbered
// from 0 on across the five, and a placed object stores that number: a new image may only
// go at the end of the last file. The lake's file ("sky.kvt") is loaded on its own.
inline constexpr const char* kGameImageFiles[] = {"level1.kvt", "fire.kvt", "ball.kvt",
                                                  "debhero.kvt", "level1a.kvt"};

// Image numbers found by name at start-up, once the image files are loaded. An entry whose
// image no loaded file holds keeps 0.
constexpr int kHeroImageCount = 23, kDebImageCount = 16, kLevelImageCount = 21, kAdvImageCount = 13,
              kFireImageCount = 17;
extern uint16_t heroImages[kHeroImageCount];    // images named by their number alone
extern uint16_t debImages[kDebImageCount];      // "DEB" and a number
extern uint16_t levelImages[kLevelImageCount];  // "0L" and a number
extern uint16_t advImages[kAdvImageCount];      // "ADV" and a number
extern uint16_t fireImages[kFireImageCount];    // "FIRE" and a number

// The five lists, and the image each entry wants: the list's prefix followed by its
// number, the entry's place in the list being fixed by the program's use of it.
enum SpriteList : uint8_t { kHeroList, kDebList, kLevelList, kAdvList, kFireList };
struct ImageListNames {
    const char* prefix;  // "" for the list named by the number alone
    const int16_t* wanted;
    int count;
};
inline constexpr int16_t kHeroWanted[kHeroImageCount] = {
    9, 2, 7, 3, 8, 7, 10, 11, 12, 13, 14, 12, 20, 21, 22, 17, 18, 19, 15, 16, 4, 5, 23};
inline constexpr int16_t kDebWanted[kDebImageCount] = {1, 2,  3,  4,  5,  6,  7,  8,
                                                       9, 10, 11, 12, 13, 14, 15, 16};
inline constexpr int16_t kLevelWanted[kLevelImageCount] = {7, 15, 14, 12, 13, 11, 9,  10, 5,  6, 16,
                                                           8, 0,  1,  2,  3,  17, 18, 19, 20, 21};
inline constexpr int16_t kAdvWanted[kAdvImageCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
inline constexpr int16_t kFireWanted[kFireImageCount] = {1, 2,  3, 0,  5,  7,  6,  4, 12,
                                                         8, 10, 9, 11, 15, 13, 16, 14};
inline constexpr ImageListNames kImageListNames[] = {
    {"", kHeroWanted, kHeroImageCount},     {"DEB", kDebWanted, kDebImageCount},
    {"0L", kLevelWanted, kLevelImageCount}, {"ADV", kAdvWanted, kAdvImageCount},
    {"FIRE", kFireWanted, kFireImageCount},
};

// The name of the image an entry of a list wants ("0L1" for entry 13 of the level list).
inline std::string imageListEntryName(SpriteList list, uint8_t entry) {
    const ImageListNames& l = kImageListNames[list];
    return std::string(l.prefix) + std::to_string(l.wanted[entry]);
}
// The image number an entry of a list holds; inline, as the world update asks it of the
// fists and score bars in every update.
inline uint16_t* const kImageListEntries[] = {heroImages, debImages, levelImages, advImages,
                                              fireImages};
static_assert(std::size(kImageListEntries) == std::size(kImageListNames));
inline uint16_t listImage(SpriteList list, uint8_t entry) { return kImageListEntries[list][entry]; }

// Entries of heroImages.
enum HeroImage : uint8_t {
    kHeroWalkRight = 0,  // 0-5, walk frame 2 standing; entry 0 is the hero's image at rest
    kHeroWalkLeft = 6,   // 6-11
    kHeroHitLeft = 12,   // 12-14, the three frames of the hit animation
    kHeroHitRight = 15,  // 15-17
    kHeroFallLeft = 18,
    kHeroRiseLeft = 19,
    kHeroFallRight = 20,
    kHeroRiseRight = 21,
    kFinishMarker = 22,  // drawn at the level's finish and tested against the hero's probes
};

// Entries of debImages.
enum DebImage : uint8_t {
    kEnemyWalkRight = 0,  // 0-2
    kEnemyWalkLeft = 3,   // 3-5
    kEnemyAimRight = 6,   // the shooting pose is the entry after each aiming pose
    kEnemyAimLeft = 8,
    kShotLeftImage = 10,
    kShotRightImage = 11,
    kBombImage = 12,
    kWaterFlyImage = 13,
    kBusLeftImage = 14,
    kBusRightImage = 15,
};

// Entries of levelImages.
enum LevelImage : uint8_t {
    kSlabImage = 0,
    kHouseImages = 1,   // 1-7, intact to ruined
    kIceManImages = 8,  // 8-11, intact to melted
    kLampRightImage = 13,
    kLampLeftImage = 15,
    kScoreBarImages = 16,  // 16-19
    kBubbleImage = 20,
};

// Entries of advImages.
enum AdvImage : uint8_t {
    kHorizontalWayImage = 0,
    kVerticalWayImage = 1,
    kStationImage = 2,
    kFirTreeImage = 3,
    kBeerImage = 4,
    kFistImages = 5,  // 5 retracted, 6 extended
    kDiskImage = 7,
    kUpArrowImage = 8,
    kRightArrowImage = 9,
    kDownArrowImage = 10,
    kLeftArrowImage = 11,
    kInvisibleImage = 12,
};

// Entries of fireImages: an effect's image for animation timer t is the last entry of its
// run less t, so the run plays forward as the timer counts 3 down to 0.
enum FireImage : uint8_t {
    kFlameLastImage = 7,       // the flame: 4-7
    kExplosionLastImage = 16,  // the explosion: 13-16
};

// Fills the five lists from the names of the images now loaded; the image with the highest
// number wins where several carry the same name.
void findImagesByName();

// Draws an image at a screen position as every sprite of the game is drawn: its bitmap, or
// its outline with -z. An image number that names no loaded image draws nothing.
void drawSprite(int16_t x, int16_t y, uint16_t image);
