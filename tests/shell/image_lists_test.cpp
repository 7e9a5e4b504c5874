// The five image lists filled by image name from the loaded image files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/sprites.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "kvt_writer.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace {

class ImageLists : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lists_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        machineReset(MachineConfig{});
        graphicsInit();
        setWorkBufferSize(65000);
        ASSERT_TRUE(allocWorkBuffer());
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
    // One file of 2x2 images with these names; returns the number of its first image.
    uint16_t load(const std::string& file, const std::vector<std::string>& names) {
        KvtFile f;
        for (const auto& n : names) {
            KvtImage im;
            im.name = n;
            im.width = 2;
            im.height = 2;
            im.pixels = {1, 2, 3, 4};
            f.images.push_back(im);
        }
        EXPECT_TRUE(writeKvt(file, f));
        uint16_t first = imageCount();
        EXPECT_EQ(loadImageFile(file), 0) << file;
        return first;
    }
    fs::path dir;
};

template <size_t N>
std::vector<uint16_t> list(const uint16_t (&a)[N]) {
    return std::vector<uint16_t>(a, a + N);
}

}  // namespace

TEST_F(ImageLists, NothingLoadedLeavesZeros) {
    findImagesByName();
    for (auto v :
         {list(heroImages), list(debImages), list(levelImages), list(advImages), list(fireImages)})
        for (uint16_t e : v) EXPECT_EQ(e, 0);
}

TEST_F(ImageLists, FoundByPrefixAndNumber) {
    // Image 0 is a filler so that a found entry never reads as the untouched 0.
    load("a.kvt", {"FILLER", "DEB", "DEB7", "7", "0L0", "ADV0", "adv3", "FIRE16"});
    load("b.kvt", {"$C", " 23", "0L", "ADV12", "ADV12", "DEB07", "FIRE0x", "ADV-1"});
    findImagesByName();

    std::vector<uint16_t> hero(23, 0);
    hero[2] = hero[5] = 3;   // "7": both entries that want 7
    hero[8] = hero[11] = 8;  // "$C" is 12
    hero[22] = 9;            // " 23": leading blanks are skipped
    EXPECT_EQ(list(heroImages), hero);

    std::vector<uint16_t> deb(16, 0);
    deb[6] = 13;  // "DEB7" (image 2), then "DEB07" (image 13) wins
    EXPECT_EQ(list(debImages), deb) << "\"DEB\" alone matches nothing";

    std::vector<uint16_t> level(21, 0);
    level[12] = 4;  // "0L0"; "0L" alone matches nothing
    EXPECT_EQ(list(levelImages), level);

    std::vector<uint16_t> adv(13, 0);
    adv[0] = 5;    // "ADV0"; "adv3" is lower case and matches nothing
    adv[12] = 12;  // two images "ADV12": the higher number wins
    EXPECT_EQ(list(advImages), adv);

    std::vector<uint16_t> fire(17, 0);
    fire[15] = 7;  // "FIRE16" is wanted by entry 15; "FIRE0x" is no number
    EXPECT_EQ(list(fireImages), fire);
}
