// Builds data/ from assets/: the six image-container files, the scrolling background and
// the level file.
//
//   makedata <assets directory> <output directory>

#include <cstdio>
#include <string>

#include "data_build.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedata <assets directory> <output directory>\n");
        return 2;
    }
    std::string report, error;
    if (!buildData(argv[1], argv[2], report, error)) {
        std::fprintf(stderr, "makedata: %s\n", error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}
