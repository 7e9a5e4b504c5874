// Drawing bitmaps, glyphs and captures on the draw page.
#include "graphics/lines.h"
#include "graphics_fixture.h"
#include "packer.h"

#include <random>

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        startGraphics();
        clearPage(0, 0);
    }
};

// Pattern pixel of the image made by patternImage.
int pat(int x, int y, int base = 1) { return base + x + 16 * y; }

TEST_F(Draw, PlainBitmapLandsPixelForPixelAndClipsAtEachEdge) {
    const auto im = patternImage("", 9, 5);
    const auto bm = planarBitmap(9, 5, im.pixels);
    setTransparentKey(0);
    drawImage(10, 20, bm.data());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(pixelAt(0, 10 + x, 20 + y), pat(x, y)) << x << "," << y;
    EXPECT_EQ(pixelAt(0, 19, 20), 0);
    EXPECT_EQ(pixelAt(0, 10, 25), 0);
    EXPECT_EQ(vgaSeqReg(0x02), 1 << ((10 + 3) & 3)) << "map mask left at the last plane";

    clearPage(0, 0);
    drawImage(-3, 0, bm.data());  // the first three columns are lost
    EXPECT_EQ(pixelAt(0, 0, 0), pat(3, 0));
    EXPECT_EQ(pixelAt(0, 5, 4), pat(8, 4));
    EXPECT_EQ(pixelAt(0, 6, 0), 0);
    EXPECT_EQ(pixelAt(0, 319, 0), 0) << "nothing wraps to the right edge";
    EXPECT_EQ(pixelAt(0, 318, 0), 0);

    clearPage(0, 0);
    drawImage(clipRight, 100, bm.data());  // only the first column shows
    EXPECT_EQ(pixelAt(0, 319, 100), pat(0, 0));
    EXPECT_EQ(pixelAt(0, 0, 101), 0);
    EXPECT_EQ(pixelAt(0, 0, 100), 0);
    drawImage(-2, -4, bm.data());  // top edge: only the last row shows
    EXPECT_EQ(pixelAt(0, 0, 0), pat(2, 4));
    EXPECT_EQ(pixelAt(0, 0, 1), 0);

    clearPage(0, 0);
    setClip(100, 50);
    drawImage(96, 48, bm.data());
    EXPECT_EQ(pixelAt(0, 100, 50), pat(4, 2));
    EXPECT_EQ(pixelAt(0, 101, 50), 0);
    EXPECT_EQ(pixelAt(0, 100, 51), 0);
    drawImage(101, 0, bm.data());
    drawImage(-9, 0, bm.data());  // x + w = 0
    drawImage(0, -5, bm.data());
    drawImage(0, 51, bm.data());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if ((x < 96 || y < 48) && pixelAt(0, x, y)) FAIL() << "pixel at " << x << "," << y;
    drawImage(0, 0, nullptr);
}

// Each plane block brings its own row length; the width word only decides whether the
// bitmap can reach the window at all. A bitmap whose blocks do not fit the data it lies in
// draws nothing.
TEST_F(Draw, RowLengthsComeFromTheBlocksNotFromTheWidthWord) {
    const auto im = patternImage("", 10, 3);
    auto bm = planarBitmap(10, 3, im.pixels);  // row lengths 3, 3, 2, 2
    setTransparentKey(0);
    for (uint16_t widthWord : {11, 4, 1000}) {
        SCOPED_TRACE(widthWord);
        clearPage(0, 0);
        bm[0] = uint8_t(widthWord);
        bm[1] = uint8_t(widthWord >> 8);
        drawImage(20, 10, bm.data());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(pixelAt(0, 20 + x, 10 + y), pat(x, y));
        EXPECT_EQ(pixelAt(0, 30, 10), 0);
    }
    // The width word still rejects a bitmap that ends left of the window, whatever it holds.
    clearPage(0, 0);
    bm[0] = 4;
    bm[1] = 0;
    drawImage(-5, 0, bm.data());
    EXPECT_EQ(pixelAt(0, 0, 0), 0);
    EXPECT_EQ(pixelAt(0, 4, 0), 0);

    // The same bitmap loaded from an image file, its last block's row length raised past
    // the file's data: refused at load, so nothing can be read out of bounds.
    TempDir dir;
    KvtFile f = fileWith({patternImage("ONE", 10, 3)});
    auto bytes = kvtBytes(f);
    const size_t at = le32(bytes, recordAt(bytes, 0) + 1);
    bytes[at] = 11;  // the width word alone changed: the file loads and draws as before
    ASSERT_EQ(loadImageFile(dir.write("wide.kvt", bytes)), 0);
    clearPage(0, 0);
    drawImage(20, 10, imageBits(0));
    EXPECT_EQ(pixelAt(0, 29, 12), pat(9, 2));
    unloadImages();
    const size_t lastBlock = at + 4 + 2 * (2 + 3 * 3) + (2 + 3 * 2);
    bytes[lastBlock] = 200;
    EXPECT_EQ(loadImageFile(dir.write("spoiled.kvt", bytes)), 12);
}

TEST_F(Draw, TransparencyByOwnTopLeftColourOrByKey) {
    std::vector<uint8_t> px = {7, 3, 7, 0, 7, 5};  // 3 x 2, top-left colour 7
    const auto bm = planarBitmap(3, 2, px);
    clearPage(0, 9);
    setTransparentKey(255);
    drawImage(0, 0, bm.data());
    const int own[] = {9, 3, 9, 0, 9, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelAt(0, i % 3, i / 3), own[i]) << i;
    clearPage(0, 9);
    setTransparentKey(0);
    drawImage(0, 0, bm.data());
    const int key0[] = {7, 3, 7, 9, 7, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelAt(0, i % 3, i / 3), key0[i]) << i;
}

TEST_F(Draw, HeightsAbove255DrawHeightMod256Rows) {
    const auto im = patternImage("", 2, 300);
    const auto bm = planarBitmap(2, 300, im.pixels);
    setTransparentKey(0);
    drawImage(0, 0, bm.data());
    EXPECT_EQ(pixelAt(0, 0, 43), uint8_t(pat(0, 43)));
    EXPECT_EQ(pixelAt(0, 1, 43), uint8_t(pat(1, 43)))
        << "block 1 found past all 300 rows of block 0";
    EXPECT_EQ(pixelAt(0, 0, 44), 0);
}

TEST_F(Draw, PackedBitmapDrawsLikeItsPlainForm) {
    const auto im = patternImage("", 13, 6);
    const auto plain = planarBitmap(13, 6, im.pixels);
    std::vector<uint8_t> packed(plain.begin(), plain.begin() + 4);
    const auto stream = packStream(std::vector<uint8_t>(plain.begin() + 4, plain.end()), true);
    packed.insert(packed.end(), stream.begin(), stream.end());
    setTransparentKey(255);
    drawImage(-1, 3, packed.data());
    EXPECT_EQ(pixelAt(0, 0, 3), 0) << "no work buffer: nothing is drawn";
    setWorkBufferSize(2000);
    ASSERT_TRUE(allocWorkBuffer());
    drawImage(-1, 3, packed.data());
    std::vector<uint8_t> viaPacked;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) viaPacked.push_back(pixelAt(0, x, y));
    clearPage(0, 0);
    drawImage(-1, 3, plain.data());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixelAt(0, x, y), viaPacked[16 * y + x]);
    EXPECT_EQ(pixelAt(0, 0, 3), pat(1, 0));
    EXPECT_EQ(pixelAt(0, 0, 4), pat(1, 1));

    // A work buffer too small for the expansion, and streams that disagree with the
    // bitmap's size or leave their node table, draw nothing.
    clearPage(0, 0);
    setWorkBufferSize(13 * 6 + 11);
    ASSERT_TRUE(allocWorkBuffer());
    drawImage(0, 0, packed.data());
    setWorkBufferSize(2000);
    ASSERT_TRUE(allocWorkBuffer());
    auto wider = packed;
    wider[0] = 14;
    drawImage(0, 0, wider.data());
    auto badChild = packed;
    badChild[6 + 4] = 0xF0;
    drawImage(0, 0, badChild.data());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixelAt(0, x, 0), 0);
}

TEST_F(Draw, CaptureRoundTripsAndHasThePlaneRowLengths) {
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            selectPlane(uint8_t(x & 3));
            vgaWrite(uint16_t(80 * y + x / 4), uint8_t(1 + (x * 7 + y * 3) % 200));
        }
    std::vector<uint8_t> saved(16 * 16 + 12);
    captureImage(10, 20, 26, 36, saved.data());
    EXPECT_EQ(plainBitmapSize(saved.data(), uint32_t(saved.size())), saved.size());
    std::vector<uint8_t> before;
    for (int y = 20; y < 36; ++y)
        for (int x = 10; x < 26; ++x) before.push_back(pixelAt(0, x, y));
    clearPage(0, 0);
    setTransparentKey(250);
    drawImage(10, 20, saved.data());
    for (int y = 20; y < 36; ++y)
        for (int x = 10; x < 26; ++x) ASSERT_EQ(pixelAt(0, x, y), before[16 * (y - 20) + x - 10]);

    std::vector<uint8_t> six(6 * 2 + 12);
    captureImage(3, 0, 9, 2, six.data());
    const int lengths[] = {2, 2, 1, 1};
    size_t at = 4;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(six[at], lengths[k]) << "block " << k;
        at += 2 + 2 * lengths[k];
    }
    // Block 0 holds columns 3 and 7, block 1 columns 4 and 8 (byte column moved on).
    EXPECT_EQ(six[6], pixelAt(0, 3, 0));
    EXPECT_EQ(six[7], pixelAt(0, 7, 0));
    EXPECT_EQ(six[4 + 2 + 4 + 2], pixelAt(0, 4, 0));
    EXPECT_EQ(six[4 + 2 + 4 + 2 + 1], pixelAt(0, 8, 0));
}

TEST_F(Draw, GlyphPaperAndInkFollowTheColourPair) {
    std::vector<uint8_t> px = {1, 2, 1, 2, 2, 1};  // 3 x 2: 1 paper, 2 ink
    const auto bm = planarBitmap(3, 2, px);
    clearPage(0, 6);
    setColourPair(0x000E);  // paper 0, ink 14
    setTransparentKey(0);
    drawGlyph(0, 0, bm.data());
    const int transparent[] = {6, 14, 6, 14, 14, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelAt(0, i % 3, i / 3), transparent[i]) << i;
    setColourPair(0x080E);  // paper 8
    setTransparentKey(254);
    drawGlyph(0, 0, bm.data());
    const int painted[] = {8, 14, 8, 14, 14, 8};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelAt(0, i % 3, i / 3), painted[i]) << i;
    libraryDisabled = true;
    setColourPair(0x0B0B);
    drawGlyph(0, 0, bm.data());
    std::vector<uint8_t> untouched(6 + 12);
    captureImage(0, 0, 3, 2, untouched.data());
    EXPECT_EQ(untouched[0], 0) << "disabled: nothing captured";
    EXPECT_EQ(pixelAt(0, 0, 0), 8);
}

TEST_F(Draw, PackedImageLeftPackedWithACorruptTreeDrawsNothing) {
    TempDir dir;
    KvtImage im = patternImage("LAZY", 8, 8);
    im.packed = true;  // not expanded at load: unpacked on every draw
    auto bytes = kvtBytes(fileWith({im, patternImage("NEXT", 2, 2)}));
    const uint32_t at = le32(bytes, recordAt(bytes, 0) + 1);
    bytes[at + 6 + 4] = 0xF8;  // the root's child 0 points far past the node table
    bytes[at + 6 + 5] = 0x7F;
    setWorkBufferSize(65000);
    ASSERT_TRUE(allocWorkBuffer());
    ASSERT_EQ(loadImageFile(dir.write("lazy.kvt", bytes)), 0) << "only expansion reads the tree";
    setTransparentKey(0);
    drawImage(0, 0, imageBits(0));
    drawImage(20, 0, imageBits(1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixelAt(0, x, y), 0);
    EXPECT_EQ(pixelAt(0, 20, 0), pat(0, 0)) << "the sound image draws";
}

}  // namespace

namespace {

// Files spoiled at random places either fail to load or give images that draw inside the
// page; with outlines drawn too, nothing reads or writes outside its buffers.
TEST(DrawSpoiled, RandomlySpoiledFilesFailOrDrawSafely) {
    KvtImage a = patternImage("A", 11, 9);
    a.packed = a.hasOutline = a.expandOnLoad = true;
    a.outline = {{0, 0}, {10, 0}, {10, 8}};
    KvtImage b = patternImage("B", 6, 5);
    b.packed = true;
    KvtImage c = patternImage("C", 7, 3);
    const auto good = kvtBytes(fileWith({a, b, c}, 0, 20));
    TempDir dir;
    std::mt19937 rng(11);
    int loaded = 0;
    startGraphics();
    setWorkBufferSize(4000);
    ASSERT_TRUE(allocWorkBuffer());
    for (int round = 0; round < 400; ++round) {
        auto bytes = good;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = uint8_t(rng());
        if (loadImageFile(dir.write("s.kvt", bytes)) != 0) continue;
        ++loaded;
        for (uint16_t n = 0; n < imageCount(); ++n) {
            drawImage(int16_t(rng() % 340) - 10, int16_t(rng() % 260) - 10, imageBits(n));
            drawOutline(100, 100, n);
        }
        unloadImages();
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
