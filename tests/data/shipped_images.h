// The shipped image files loaded on a machine fresh from power-on, for tests that look at
// the shipped art with the game's own routines. The images and the work buffer are given
// back when the test ends, so the next test of the same process loads them anew instead of
// finding the last one's block in a heap that power-on emptied.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/sprites.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"

struct ShippedImages {
    ShippedImages() {
        machineReset(MachineConfig{});
        graphicsInit();
        setWorkBufferSize(65000);
        loaded = allocWorkBuffer();
        for (const char* f : kGameImageFiles)
            loaded = loaded && loadImageFile(std::string(SOURCE_DIR) + "/data/" + f) == 0;
        if (loaded) findImagesByName();
    }
    ~ShippedImages() {
        unloadImages();
        freeWorkBuffer();
    }
    bool loaded = false;
};
