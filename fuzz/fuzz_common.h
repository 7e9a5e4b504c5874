// Shared set-up of the fuzz targets: a fresh machine in a scratch directory, with the
// graphics library started in the 320x240 mode and its work buffer reserved.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"

inline void fuzzEnterScratchDir() {
    static bool done = false;
    if (done) return;
    done = true;
    char dir[] = "/tmp/game-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
}

inline bool fuzzWriteFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A new machine and a started library; the previous run's library state is released
// first on the old machine, so no pointer survives into the new one.
inline void fuzzStartLibrary() {
    unloadImages();
    graphicsShutdown();
    machineReset(MachineConfig{});
    graphicsInit();
    enterMode240();
    setWorkBufferSize(65000);
    allocWorkBuffer();
}
