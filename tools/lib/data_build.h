// Builds the game's data files (data/) from their sources (assets/): the six image-container
// files from the sheets and the manifest, the scrolling background, and "game.lvl" from the
// level texts.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/sprites.h"
#include "level_file.h"

struct ManifestImage {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool hasOutline = false, expandOnLoad = false, packed = false;
    int outlineClass = 0;
    std::vector<std::pair<int, int>> outline;
};
struct ManifestFile {
    std::string file, sheet;
    int first = 0, last = 0;
    std::vector<ManifestImage> images;
};
struct Manifest {
    std::vector<ManifestFile> files;
    std::string backgroundFile, backgroundSheet;
    int backgroundFirst = 0, backgroundLast = 0;
    // The picture row that holds the top of the background scene's sky: the scene runs
    // unbroken from world row backgroundTopRow - height down to world row
    // backgroundTopRow - 1 (and every whole number of picture heights from there).
    int backgroundTopRow = 0;
};

bool readManifest(const std::string& path, Manifest& m, std::string& error);

// Image numbers as the game sees them: the images of the five game files numbered in load
// order. The lake file is loaded on its own and unloaded again, so it takes no numbers.
std::map<std::string, int> gameImageNumbers(const Manifest& m);
// The image number an object of a kind is placed with, as the game numbers the images of m.
KindImageFn placedImages(const Manifest& m);

// Every level text (*.txt) of dir, in name order, as the records of a level file.
bool readLevelTexts(const std::string& dir, const KindImageFn& kindImage,
                    std::vector<uint8_t>& records, int& count, std::string& error);

// Builds everything into outDir. report receives one line per file written, and the memory
// the five game files take once loaded.
bool buildData(const std::string& assetsDir, const std::string& outDir, std::string& report,
               std::string& error);
