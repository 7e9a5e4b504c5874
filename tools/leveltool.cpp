// Turns "game.lvl" into one readable text per level and back.
//
//   leveltool dump <game.lvl> <directory> <assets directory>
//   leveltool build <directory> <game.lvl> <assets directory>
//
// The assets directory gives the image numbers of the object kinds (its sprites.txt).
// "build" takes the directory's *.txt files in name order, one level each.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data_build.h"
#include "level_file.h"

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "dump") && std::strcmp(argv[1], "build"))) {
        std::fprintf(stderr,
                     "usage: leveltool dump <game.lvl> <directory> <assets directory>\n"
                     "       leveltool build <directory> <game.lvl> <assets directory>\n");
        return 2;
    }
    Manifest m;
    std::string error;
    if (!readManifest(std::string(argv[4]) + "/sprites.txt", m, error)) {
        std::fprintf(stderr, "leveltool: %s\n", error.c_str());
        return 1;
    }
    const KindImageFn kindImage = placedImages(m);
    if (!std::strcmp(argv[1], "dump")) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "leveltool: cannot open %s\n", argv[2]);
            return 1;
        }
        LevelRecord r;
        int n = 0;
        while (in.read(reinterpret_cast<char*>(&r), sizeof r)) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/level%02d.txt", argv[3], n);
            std::ofstream out(name, std::ios::binary);
            out << "# level " << n << "\n" << levelText(r, kindImage);
            if (!out) {
                std::fprintf(stderr, "leveltool: cannot write %s\n", name);
                return 1;
            }
            ++n;
        }
        std::printf("%d levels\n", n);
        return 0;
    }
    std::vector<uint8_t> records;
    int count = 0;
    if (!readLevelTexts(argv[2], kindImage, records, count, error)) {
        std::fprintf(stderr, "leveltool: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    if (!out) {
        std::fprintf(stderr, "leveltool: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%d levels\n", count);
    return 0;
}
