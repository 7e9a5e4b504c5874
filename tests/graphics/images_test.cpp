// Image-container files, the image table, expansion at load and the palette merge.
#include "graphics_fixture.h"
#include "packer.h"

namespace {

// Loads container files built by kvtBytes and compares the image table, the merged palette and the
// returned code with what the file's bytes imply. The fixture starts the library, asks for a
// 65,000-byte work buffer without allocating it, and gives each test a temporary directory that
// save writes into. Loads add up: a later file's images are numbered after the earlier ones until
// unloadImages or a spoiled file empties the table. The failure tests change single bytes of a
// good file, at offsets found through le32 and recordAt, and load the result.
class Images : public ::testing::Test {
protected:
    void SetUp() override { start(MachineConfig{}); }
    // Tests call this again to go on with another machine; the reset must come before
    // graphicsInit, which builds on the machine's memory. A failing ASSERT leaves only this
    // function, not the test body that called it.
    void start(MachineConfig cfg) {
        machineReset(cfg);
        graphicsInit();
        ASSERT_FALSE(libraryDisabled);
        // Only records the size that a later allocWorkBuffer asks for. Tests that expand images
        // must still allocate the buffer, or the load gives code 10.
        setWorkBufferSize(65000);
    }
    std::string save(const std::string& name, const KvtFile& f) {
        return dir.write(name, kvtBytes(f));
    }
    TempDir dir;
};

// Copies an image's bitmap out of the loaded data, so the copy survives later moves. n must be
// below imageCount(), as imageBits gives null beyond it, and the bitmap must be plain, since its
// size is worked out by the plain layout.
std::vector<uint8_t> bitmapOf(uint16_t n) {
    const uint8_t* b = imageBits(n);
    const uint32_t size = plainBitmapSize(b, UINT32_MAX);
    return std::vector<uint8_t>(b, b + size);
}

TEST_F(Images, LoadsTwoFilesNumberedInOrderWithShiftedOffsetsAndMergedPalettes) {
    // The two colour ranges, 10 to 20 and 0 to 15, overlap, so the second load has to widen the
    // merged range rather than replace it.
    KvtFile a = fileWith({patternImage("HERO", 5, 3), patternImage("BALL", 2, 2)}, 10, 20);
    KvtFile b = fileWith({patternImage("SKY", 7, 4, 30)}, 0, 15);
    a.images[0].outline = {{0, 0}, {4, 0}, {4, 2}};
    a.images[1].outline = {{0, 0}, {1, 1}};
    save("first.kvt", a);
    save("second.kvt", b);
    ASSERT_EQ(loadImageFile(dir.file("first")), 0);
    // The first colour is in the high byte and the last in the low one: 10 and 20 give 0x0A14.
    // After the second file the range runs from min(10, 0) to max(20, 15), which is 0x0014.
    EXPECT_EQ(paletteRange, 0x0A14);
    // The file holds 27 here and 63 at colour 21, so the zeros show that colours outside the
    // file's range are not taken over.
    EXPECT_EQ(loadedPalette[3 * 9], 0);
    EXPECT_EQ(loadedPalette[3 * 10], (3 * 10) % 64);
    EXPECT_EQ(loadedPalette[3 * 20 + 2], (3 * 20 + 2) % 64);
    EXPECT_EQ(loadedPalette[3 * 21], 0);
    ASSERT_EQ(loadImageFile(dir.file("second")), 0);
    EXPECT_EQ(paletteRange, 0x0014);
    EXPECT_EQ(loadedPalette[3 * 5], 15);

    ASSERT_EQ(imageCount(), 3);
    EXPECT_EQ(imageName(0), "HERO");
    EXPECT_EQ(imageName(2), "SKY");
    EXPECT_EQ(imageName(3), "UNKNOWN");
    EXPECT_EQ(imageWidth(2), 7);
    EXPECT_EQ(imageHeight(2), 4);
    EXPECT_EQ(imageWidth(3), 0);
    EXPECT_EQ(imageHeight(3), 0);
    EXPECT_EQ(imageBits(3), nullptr);
    EXPECT_EQ(imageRecord(3), nullptr);
    const auto firstBytes = kvtBytes(a);
    const auto secondBytes = kvtBytes(b);
    // A record starts with its storage byte, and the four bytes after it are the bitmap's offset
    // in the file. The second file's data is placed behind the first's, whose loaded part ends
    // where its directory starts, so the offset in memory grows by the first file's directory
    // offset.
    const int32_t diskOffset = int32_t(le32(secondBytes, recordAt(secondBytes, 0) + 1));
    const int32_t inMemory = ImageTable[2].dataOffset;
    EXPECT_EQ(inMemory, diskOffset + int32_t(le32(firstBytes, 0)));
    EXPECT_EQ(bitmapOf(2), planarBitmap(7, 4, patternImage("", 7, 4, 30).pixels));
    EXPECT_EQ(bitmapOf(0), planarBitmap(5, 3, patternImage("", 5, 3).pixels));

    // Outlines of more than two points are closed; two points stay as they are.
    EXPECT_EQ(ImageTable[0].pointCount, 4);
    // Three points fill elements 0 to 5, so the added copy of the first point, 0,0, sits in 6 and
    // 7.
    EXPECT_EQ(ImageTable[0].outline[6], 0);
    EXPECT_EQ(ImageTable[0].outline[7], 0);
    EXPECT_EQ(ImageTable[1].pointCount, 2);

    unloadImages();
    EXPECT_EQ(imageCount(), 0);
    EXPECT_EQ(paletteRange, 0);
    // Red of colour 10, which was 30 after the first load: unloading clears the palette along with
    // the images.
    EXPECT_EQ(loadedPalette[30], 0);
    EXPECT_EQ(imageBits(0), nullptr);
}

TEST_F(Images, NamesGetTheDefaultExtensionAndAreFoundInTheProgramDirectory) {
    save("sky.dat", fileWith({patternImage("DAT", 1, 1)}));
    EXPECT_EQ(loadImageFile(dir.file("sky")), 1) << "sky.KVT does not exist";
    // A name that has an extension gets no other one, and upper case still finds the lower-case
    // file.
    EXPECT_EQ(loadImageFile(dir.file("SKY.DAT")), 0);
    unloadImages();

    TempDir programDir;
    programDir.write("level1.kvt", kvtBytes(fileWith({patternImage("LVL", 2, 1)})));
    TempDir workDir;
    // The current directory is now an empty one, so level1 can only be found through the directory
    // of argv[0].
    ASSERT_EQ(chdir(workDir.path().c_str()), 0);
    std::string program = programDir.file("game");
    char* argv[] = {program.data()};
    machineReset(MachineConfig{}, 1, argv);
    graphicsInit();
    EXPECT_EQ(loadImageFile("level1"), 0);
    EXPECT_EQ(imageName(0), "LVL");
    EXPECT_EQ(openDataFile(""), -1);
}

// A file of two images, spoiled in one way each; the code the load gives.
struct Spoil {
    const char* what;
    // Edits a copy of the good file in place and may also shorten it.
    std::function<void(std::vector<uint8_t>&)> change;
    uint8_t code;
};

TEST_F(Images, SpoiledFilesGiveTheirCodesAndUnloadEarlierImages) {
    KvtFile good = fileWith({patternImage("ONE", 6, 4), patternImage("TWO", 3, 2)}, 1, 2);
    good.images[1].outline = {{0, 0}, {2, 0}, {2, 1}};
    const auto bytes = kvtBytes(good);
    // The first four bytes give the directory's offset. There a 16-bit image count comes first,
    // then one 122-byte record per image, then the palette.
    const uint32_t dirOff = le32(bytes, 0);
    const size_t rec0 = recordAt(bytes, 0), rec1 = recordAt(bytes, 1);
    // With two images, the place of a third record is where the palette starts: first colour, last
    // colour, then 768 bytes.
    const size_t paletteAt = recordAt(bytes, 2);
    auto setLong = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    // The bitmap cases rest on sizes. A plain bitmap takes width x height + 12 bytes, so the 3 x 2
    // image needs 18 and cannot start 10 bytes before the directory, where the loaded part ends. A
    // first row length of 40 over 4 rows claims 160 bytes, more than both bitmaps together hold.
    // The outline's point count is the last byte of a record, at 121.
    const std::vector<Spoil> cases = {
        {"header check", [](auto& b) { b[5] ^= 1; }, 8},
        {"header end below 7", [](auto& b) { b[4] = 6; }, 8},
        {"no images",
         [&](auto& b) {
             b[dirOff] = 0;
             b[dirOff + 1] = 0;
         },
         6},
        {"directory cut short", [&](auto& b) { b.resize(rec1 + 50); }, 5},
        {"palette missing", [&](auto& b) { b.resize(paletteAt); }, 7},
        {"palette cut short", [&](auto& b) { b.resize(paletteAt + 2 + 700); }, 7},
        {"first above last",
         [&](auto& b) {
             b[paletteAt] = 1;
             b[paletteAt + 1] = 2;
         },
         13},
        {"data offset 0", [&](auto& b) { setLong(b, rec0 + 1, 0); }, 12},
        {"data offset negative", [&](auto& b) { setLong(b, rec0 + 1, 0xFFFFFFF0u); }, 12},
        {"bitmap past the loaded part", [&](auto& b) { setLong(b, rec1 + 1, dirOff - 10); }, 12},
        {"bitmaps out of order", [&](auto& b) { setLong(b, rec1 + 1, le32(b, rec0 + 1)); }, 12},
        {"row lengths beyond the data", [&](auto& b) { b[le32(b, rec0 + 1) + 4] = 40; }, 12},
        {"height beyond the data", [&](auto& b) { b[le32(b, rec1 + 1) + 2] = 200; }, 12},
        {"storage says packed", [&](auto& b) { b[rec0] = 0; }, 12},
        {"too many outline points", [&](auto& b) { b[rec1 + 121] = 26; }, 12},
    };
    save("earlier.kvt", fileWith({patternImage("OLD", 2, 2)}));
    for (const Spoil& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good bytes again, so the changes do not pile up.
        auto spoiled = bytes;
        c.change(spoiled);
        const std::string path = dir.write("spoiled.kvt", spoiled);
        // Loaded anew for every case, since the spoiled file before it has emptied the table.
        ASSERT_EQ(loadImageFile(dir.file("earlier")), 0);
        EXPECT_EQ(loadImageFile(path), c.code);
        EXPECT_EQ(imageCount(), 0) << "earlier images are discarded";
        EXPECT_EQ(paletteRange, 0);
    }
    // The good file itself loads, and missing or short files keep what is loaded.
    ASSERT_EQ(loadImageFile(dir.file("earlier")), 0);
    EXPECT_EQ(loadImageFile(dir.write("good.kvt", bytes)), 0);
    EXPECT_EQ(imageCount(), 3);
    EXPECT_EQ(loadImageFile(dir.file("missing")), 1);
    auto shorter = bytes;
    // Puts the directory one byte past the end of the file, which is found before anything loaded
    // is touched. The two-byte file cannot even hold the offset and gives the same code.
    setLong(shorter, 0, uint32_t(bytes.size() + 1));
    EXPECT_EQ(loadImageFile(dir.write("short.kvt", shorter)), 2);
    EXPECT_EQ(loadImageFile(dir.write("tiny.kvt", {1, 2})), 2);
    EXPECT_EQ(imageCount(), 3);
}

TEST_F(Images, FiveHundredImagesLoadAndOneMoreGivesCode6) {
    std::vector<KvtImage> many;
    for (int i = 0; i < 250; ++i) many.push_back(patternImage("I" + std::to_string(i), 1, 1));
    save("half.kvt", fileWith(many));
    save("one.kvt", fileWith({patternImage("LAST", 1, 1)}));
    ASSERT_EQ(loadImageFile(dir.file("half")), 0);
    // The same file may be loaded twice: its images get new numbers, 250 to 499, and names may
    // repeat.
    ASSERT_EQ(loadImageFile(dir.file("half")), 0);
    EXPECT_EQ(imageCount(), 500);
    EXPECT_EQ(imageName(499), "I249");
    // Unlike a missing file, one image too many also discards the 500 already loaded.
    EXPECT_EQ(loadImageFile(dir.file("one")), 6);
    EXPECT_EQ(imageCount(), 0);
}

TEST_F(Images, MemoryShortagesGiveCodes3And11) {
    save("big.kvt", fileWith({patternImage("BIG", 100, 100)}));
    MachineConfig tight;
    // The bitmap of 100 x 100 pixels needs 10,012 bytes of DOS memory, more than the 4,096 there
    // are.
    tight.dosFreeBytes = 4096;
    start(tight);
    EXPECT_EQ(loadImageFile(dir.file("big")), 3);

    std::vector<KvtImage> many;
    for (int i = 0; i < 200; ++i) many.push_back(patternImage("M", 1, 1));
    save("many.kvt", fileWith(many));
    start(MachineConfig{});
    // Leaves at most 24,384 bytes of heap, 16 fewer than the 200 records of 122 bytes need. The
    // images are 1 x 1 so that DOS memory does not run out first.
    const uint32_t fill = heapMaxAvail() - 200 * 122 + 16;
    void* filler = heapAlloc(fill);
    EXPECT_EQ(loadImageFile(dir.file("many")), 11);
    heapFree(filler, fill);
    EXPECT_EQ(loadImageFile(dir.file("many")), 0);
}

TEST_F(Images, MarkedPackedImagesAreExpandedInPlaceAndLaterOnesMoved) {
    KvtImage packedOne = patternImage("PACK", 9, 7);
    // Expansion at load needs hasOutline as well as expandOnLoad; the next image lacks the first
    // and shows the difference.
    packedOne.packed = packedOne.hasOutline = packedOne.expandOnLoad = true;
    KvtImage keptPacked = patternImage("KEEP", 4, 4);
    keptPacked.packed = keptPacked.expandOnLoad = true;  // no hasOutline: stays packed
    KvtImage plainAfter = patternImage("AFTER", 5, 5, 40);
    save("packed.kvt", fileWith({packedOne, keptPacked, plainAfter}));
    ASSERT_TRUE(allocWorkBuffer());
    ASSERT_EQ(loadImageFile(dir.file("packed")), 0);
    EXPECT_EQ(ImageTable[0].storage, 1);
    // 63 pixels, 4 bytes of width and height, and a 2-byte row length for each of the four planes
    // make 75.
    EXPECT_EQ(ImageTable[0].dataSize, 9 * 7 + 12);
    EXPECT_EQ(bitmapOf(0), planarBitmap(9, 7, packedOne.pixels));
    EXPECT_EQ(ImageTable[1].storage, 0);
    // The top bit of the word at offset 4 marks a packed bitmap; in a plain one that word is the
    // first row length.
    EXPECT_NE(imageBits(1)[5] & 0x80, 0) << "still packed";
    EXPECT_EQ(imageBits(1), imageBits(0) + 9 * 7 + 12) << "the next bitmap follows at once";
    EXPECT_EQ(bitmapOf(2), planarBitmap(5, 5, plainAfter.pixels));
    // The packed one expands later through expandImage as well.
    EXPECT_TRUE(expandImage(1));
    EXPECT_EQ(bitmapOf(1), planarBitmap(4, 4, keptPacked.pixels));
    // Expanding an image can move the bitmaps behind it, so a pointer from imageBits must be
    // fetched again afterwards, as bitmapOf does.
    EXPECT_EQ(bitmapOf(2), planarBitmap(5, 5, plainAfter.pixels));
    EXPECT_TRUE(expandImage(1)) << "already plain";
    EXPECT_FALSE(expandImage(3));
}

TEST_F(Images, StreamsThatCannotBeExpandedGiveCode10) {
    KvtImage im = patternImage("PACK", 8, 8);
    im.packed = im.hasOutline = im.expandOnLoad = true;
    KvtFile f = fileWith({im});
    save("packed.kvt", f);
    EXPECT_EQ(loadImageFile(dir.file("packed")), 10) << "no work buffer";
    ASSERT_TRUE(allocWorkBuffer());
    const auto bytes = kvtBytes(f);
    const uint32_t at = le32(bytes, recordAt(bytes, 0) + 1);
    // In a packed bitmap the word at offset 4 holds the number of 8-byte tree nodes below its top
    // bit. The table starts at offset 6, and the output length follows it.
    const uint16_t nodes = uint16_t((bytes[at + 4] | bytes[at + 5] << 8) & 0x7FFF);
    auto badChild = bytes;
    badChild[at + 6 + 4] = uint8_t(8 * nodes);  // the root's child 0: just past the table
    badChild[at + 6 + 5] = uint8_t(8 * nodes >> 8);
    EXPECT_EQ(loadImageFile(dir.write("a.kvt", badChild)), 10);
    auto wrongLength = bytes;
    // The length is 8 x 8 + 8 = 72, so taking 1 off its low byte gives 71 without a borrow.
    wrongLength[at + 6 + 8 * nodes] -= 1;  // output length no longer width x height + 8
    EXPECT_EQ(loadImageFile(dir.write("b.kvt", wrongLength)), 10);
    auto wrongWidth = bytes;
    // A width of 7 calls for 7 x 8 + 8 = 64 bytes, while the stream still says 72.
    wrongWidth[at] = 7;
    EXPECT_EQ(loadImageFile(dir.write("c.kvt", wrongWidth)), 10);
    // The failed attempts leave the work buffer usable, so the good file now loads.
    EXPECT_EQ(loadImageFile(dir.file("packed")), 0);
}

TEST_F(Images, FilePaletteAloneMergesWithoutImages) {
    // With two images the palette lies 244 bytes behind the first record, so the records have to
    // be skipped to reach it.
    save("pal.kvt", fileWith({patternImage("P", 2, 2), patternImage("Q", 2, 2)}, 30, 40));
    EXPECT_EQ(loadFilePalette(dir.file("pal")), 0);
    EXPECT_EQ(imageCount(), 0);
    EXPECT_EQ(paletteRange, 0x1E28);
    // 3 x 30 = 90, and 90 mod 64 = 26. Colour 41 holds 59 in the file, so the zero below shows it
    // was left out.
    EXPECT_EQ(loadedPalette[3 * 30], 26);
    EXPECT_EQ(loadedPalette[3 * 41], 0);
    EXPECT_EQ(loadFilePalette(dir.file("none")), 1);
    auto bytes = kvtBytes(fileWith({patternImage("P", 2, 2)}));
    bytes[6] ^= 0xFF;
    EXPECT_EQ(loadFilePalette(dir.write("bad.kvt", bytes)), 8);
}

TEST(ImageMessages, TextsByCode) {
    // Indexed by load code. The texts are compared exactly, with their spelling and the spaces at
    // their ends.
    const char* texts[] = {
        "KVT file successfuly loaded. No errors.",
        "Cannot open KVT file. ",
        "Seek error in KVT file. ",
        "Not enough memory for this KVT file. ",
        "Wrong offset in KVT file. ",
        "Cannot read KVT file. ",
        "To many images or there is no images in this KVT file. ",
        "Cannot read palette from KVT file. ",
        "Wrong KVT file header",
        "Graphic program module not found.",
        "Cannot extract one of the images in KVT file.",
        "Not enough memory in HEAP to load this KVT file.",
        "Cannot load KVT file. Memory corrupted.",
        "Wrong palette size in this KVT file.",
    };
    for (uint8_t c = 0; c < 14; ++c) EXPECT_EQ(imageLoadMessage(c), texts[c]);
    EXPECT_EQ(imageLoadMessage(14), "Unknown.");
    EXPECT_EQ(imageLoadMessage(255), "Unknown.");
}

TEST(WorkBuffer, AllocationFollowsTheRequestedSize) {
    MachineConfig small;
    // Smaller than the default request, so the first allocation must fail and leave no buffer.
    small.heapBytes = 64000;
    machineReset(small);
    EXPECT_FALSE(allocWorkBuffer()) << "65,535 bytes by default";
    setWorkBufferSize(1000);
    ASSERT_TRUE(allocWorkBuffer());
    EXPECT_NE(workBuffer(), nullptr);
    EXPECT_EQ(workBufferSize(), 1000);
    freeWorkBuffer();
    EXPECT_EQ(workBuffer(), nullptr);
    // The whole heap is one free block again, so the buffer was given back at its full size.
    EXPECT_EQ(heapMaxAvail(), 64000u);
    // Freeing with no buffer held must be harmless.
    freeWorkBuffer();
}

}  // namespace
