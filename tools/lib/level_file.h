// The readable text form of a level of "game.lvl".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/level.h"

// The kind whose word in the level texts is name (kObjectKinds' textName), -1 for none.
int kindByName(const std::string& name);

// The image an object of a kind is placed with (frame 0), or -1 when unknown.
using KindImageFn = std::function<int(int kind)>;

// Text form:
//   bounds <left> <top> <right> <bottom>
//   start <x> <y>
//   finish <x> <y>
//   back <colour>
//   <kind name> <x> <y> [phase <n>] [counter <n>] [image <n>]
// '#' starts a comment. An object's image is the kind's placed image unless given.
bool parseLevelText(const std::string& text, const KindImageFn& kindImage, LevelRecord& out,
                    std::string& error);
std::string levelText(const LevelRecord& r, const KindImageFn& kindImage);
