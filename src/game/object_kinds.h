// The object kinds a level places: one row per kind, read by the game, the editor, the
// tools that read and write the level texts and build the data, and the tests. A new kind
// is an enumerator and its row; the count follows from the table, and a row that leaves a
// field out does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "game/sprites.h"

// The number a placed object stores in its kind byte.
enum ObjectKind : uint8_t {
    kLampRight = 0,
    kLampLeft,
    kFist,
    kHouse,
    kIceMan,
    kDisk,
    kWaterFly,
    kSlab,
    kUpArrow,
    kRightArrow,
    kStation,
    kBeer,
    kDownArrow,
    kBusLeft,
    kBusRight,
    kHorizontalWay,
    kVerticalWay,
    kFirTree,
    kLeftArrow,
    kEnemy,
    kScoreBar,
    kInvisible
};

// What the hero makes of an object of a kind. Every kind stops bombs and shots; what a
// kind does on its own in the world update (a fly, an enemy, a fist ...) is that update's
// switch on the kind.
enum KindFlag : uint8_t {
    kNoFlags = 0,
    kSolid = 1,    // blocks the hero: his probes treat it as solid
    kCarrier = 2,  // a bus: a hero who stands on it rides along
};

// The images of a kind's animation frames: frame f shows entry first + f of an image list,
// or entry first for every frame when the frames share one image.
struct KindImages {
    constexpr KindImages(SpriteList list, uint8_t first, uint8_t frames, bool sharedImage)
        : list(list), first(first), frames(frames), sharedImage(sharedImage) {}
    SpriteList list;
    uint8_t first;
    uint8_t frames;  // frames 0 .. frames - 1 exist
    bool sharedImage;
};

struct ObjectKindRow {
    constexpr ObjectKindRow(ObjectKind kind, const char* textName, const char* label,
                            KindImages images, uint8_t flags)
        : kind(kind), textName(textName), label(label), images(images), flags(flags) {}
    ObjectKind kind;       // the row's own number, checked against its place in the table
    const char* textName;  // its word in the level texts ("lamp-right")
    const char* label;     // the editor's name for it in the bar ("Lamp (Rgh)")
    KindImages images;
    uint8_t flags;  // KindFlag bits
};

// A kind shown by one image; by frames first, first + 1, ...; by one image in every frame.
constexpr KindImages oneImage(SpriteList list, uint8_t entry) {
    return KindImages(list, entry, 1, false);
}
constexpr KindImages frameImages(SpriteList list, uint8_t first, uint8_t frames) {
    return KindImages(list, first, frames, false);
}
constexpr KindImages sharedImage(SpriteList list, uint8_t entry, uint8_t frames) {
    return KindImages(list, entry, frames, true);
}

inline constexpr ObjectKindRow kObjectKinds[] = {
    {kLampRight, "lamp-right", "Lamp (Rgh)", sharedImage(kLevelList, kLampRightImage, 2), kSolid},
    {kLampLeft, "lamp-left", "Lamp (Left)", sharedImage(kLevelList, kLampLeftImage, 2), kSolid},
    {kFist, "fist", "Fist", frameImages(kAdvList, kFistImages, 2), kSolid},
    {kHouse, "house", "House", frameImages(kLevelList, kHouseImages, 7), kSolid},
    {kIceMan, "iceman", "Ice man", frameImages(kLevelList, kIceManImages, 4), kSolid},
    {kDisk, "disk", "Disk", oneImage(kAdvList, kDiskImage), kSolid},
    {kWaterFly, "waterfly", "Water fly", oneImage(kDebList, kWaterFlyImage), kNoFlags},
    {kSlab, "slab", "Slab", oneImage(kLevelList, kSlabImage), kSolid},
    {kUpArrow, "up-arrow", "Up arrow", oneImage(kAdvList, kUpArrowImage), kSolid},
    {kRightArrow, "right-arrow", "Right arrow", oneImage(kAdvList, kRightArrowImage), kSolid},
    {kStation, "station", "Station", oneImage(kAdvList, kStationImage), kSolid},
    {kBeer, "beer", "Beer", oneImage(kAdvList, kBeerImage), kSolid},
    {kDownArrow, "down-arrow", "Dwn arrow", oneImage(kAdvList, kDownArrowImage), kSolid},
    {kBusLeft, "bus-left", "Bus (Left)", oneImage(kDebList, kBusLeftImage), kSolid | kCarrier},
    {kBusRight, "bus-right", "Bus (Right)", oneImage(kDebList, kBusRightImage), kSolid | kCarrier},
    {kHorizontalWay, "hway", "Hrzntl way", oneImage(kAdvList, kHorizontalWayImage), kSolid},
    {kVerticalWay, "vway", "Vrtcl way", oneImage(kAdvList, kVerticalWayImage), kSolid},
    {kFirTree, "firtree", "Fir-tree", oneImage(kAdvList, kFirTreeImage), kSolid},
    {kLeftArrow, "left-arrow", "Left arrow", oneImage(kAdvList, kLeftArrowImage), kSolid},
    {kEnemy, "enemy", "Enemy", oneImage(kDebList, kEnemyWalkRight), kSolid},
    {kScoreBar, "scorebar", "Score bar", frameImages(kLevelList, kScoreBarImages, 4), kSolid},
    {kInvisible, "invisible", "Invisible", sharedImage(kAdvList, kInvisibleImage, 2), kSolid},
};
inline constexpr int kKindCount = int(std::size(kObjectKinds));

namespace object_kinds_check {
constexpr bool rowsInKindOrder() {
    for (int k = 0; k < kKindCount; ++k)
        if (kObjectKinds[k].kind != k) return false;
    return true;
}
constexpr bool imagesInTheirLists() {
    for (const ObjectKindRow& row : kObjectKinds)
        if (row.images.frames == 0 ||
            (row.images.sharedImage ? 1 : row.images.frames) + row.images.first >
                kImageListNames[row.images.list].count)
            return false;
    return true;
}
static_assert(rowsInKindOrder(), "row k of kObjectKinds describes kind k");
static_assert(imagesInTheirLists(), "every frame of a kind names an entry of its image list");
static_assert(kKindCount <= 256, "a kind is stored in a byte");
}  // namespace object_kinds_check

// The row of a kind, or nullptr for a number no kind has (a damaged level file).
constexpr const ObjectKindRow* kindRow(uint8_t kind) {
    return kind < kKindCount ? &kObjectKinds[kind] : nullptr;
}

// For every number a kind byte can hold, whether its kind has a flag; a number no kind has
// gets the answer given for it. The hero's probes ask it of every object in every update,
// and one byte looked up is as cheap as a comparison.
constexpr std::array<bool, 256> kindsWith(uint8_t flag, bool otherNumbers) {
    std::array<bool, 256> has{};
    for (int k = 0; k < 256; ++k)
        has[size_t(k)] = k < kKindCount ? (kObjectKinds[k].flags & flag) != 0 : otherNumbers;
    return has;
}
// A number no kind has is solid, as every object but the water fly is, and no bus.
inline constexpr std::array<bool, 256> kSolidByKind = kindsWith(kSolid, true);
inline constexpr std::array<bool, 256> kCarrierByKind = kindsWith(kCarrier, false);

// Whether the hero's probes treat an object of the kind as solid.
constexpr bool kindBlocksHero(uint8_t kind) { return kSolidByKind[kind]; }
// Whether an object of the kind is a bus, which carries a hero who stands on it.
constexpr bool kindCarriesHero(uint8_t kind) { return kCarrierByKind[kind]; }

// The name of the image a kind is placed with (its frame 0), as the image files carry it
// ("0L1"); empty for a number no kind has.
inline std::string placedImageName(uint8_t kind) {
    const ObjectKindRow* row = kindRow(kind);
    return row ? imageListEntryName(row->images.list, row->images.first) : std::string();
}
