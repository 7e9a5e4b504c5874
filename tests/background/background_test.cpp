// The scrolling background: loading the .IBG file into extended memory, its result codes,
// and drawing for a scroll position, checked pixel for pixel on the VGA's planes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "background/background.h"
#include "background/xms.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "ibg_writer.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace fs = std::filesystem;

namespace {

// Every test works in a fresh directory of its own, which is the machine's current one.
class Background : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("bg_test_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
    void start(MachineConfig cfg = {}) { machineReset(cfg); }
    static void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir;
};

// A picture whose every pixel tells its position: colour (x * 7 + y * 13) mod 251 + 1.
IbgPicture makePicture(int w, int h) {
    IbgPicture pic;
    pic.width = w;
    pic.height = h;
    pic.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels[size_t(y) * w + x] = uint8_t((x * 7 + y * 13) % 251 + 1);
    pic.first = 16;
    pic.last = 31;
    for (int i = 0; i < 768; ++i) pic.palette[i] = uint8_t((i * 5) % 64);
    return pic;
}

uint32_t rowsSize(int w, int h) { return uint32_t(w + 8) * uint32_t(h); }

void putWord(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

}  // namespace

TEST(IbgWriter, LaysOutRowsSegmentsGuardsAndTotal) {
    // W = 6: planes hold x = {0,4}, {1,5}, {2}, {3}; segments start at 0, 4, 8, 11.
    IbgPicture pic;
    pic.width = 6;
    pic.height = 3;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) pic.pixels.push_back(uint8_t(10 * y + x));
    pic.first = 3;
    pic.last = 9;
    pic.palette[0] = 63;
    std::vector<uint8_t> b = ibgBytes(pic);
    ASSERT_EQ(b.size(), 15u + 14u * 3u + 774u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "IBG");
    const uint8_t head[12] = {6, 0, 3, 0, 2, 0, 2, 0, 1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(&b[3], head, 12), 0);
    // Stored rows: picture rows 0, 2, 1.
    const int order[3] = {0, 2, 1};
    for (int r = 0; r < 3; ++r) {
        const uint8_t* row = &b[15 + 14 * r];
        uint8_t y = uint8_t(10 * order[r]);
        const uint8_t want[14] = {uint8_t(y + 0), uint8_t(y + 4), uint8_t(y + 0), uint8_t(y + 4),
                                  uint8_t(y + 1), uint8_t(y + 5), uint8_t(y + 1), uint8_t(y + 5),
                                  uint8_t(y + 2), uint8_t(y + 2), uint8_t(y + 2), uint8_t(y + 3),
                                  uint8_t(y + 3), uint8_t(y + 3)};
        EXPECT_EQ(std::memcmp(row, want, 14), 0) << "stored row " << r;
    }
    size_t tail = 15 + 42;
    EXPECT_EQ(b[tail], 3);
    EXPECT_EQ(b[tail + 1], 9);
    EXPECT_EQ(b[tail + 2], 63);
    uint32_t total =
        b[tail + 770] | b[tail + 771] << 8 | b[tail + 772] << 16 | uint32_t(b[tail + 773]) << 24;
    EXPECT_EQ(total, 15u + 42u + 770u);
    // Sizes the format cannot hold are refused.
    pic.width = 1025;
    EXPECT_TRUE(ibgBytes(pic).empty());
}

TEST(BackgroundText, MessagesForEveryCode) {
    const char* want[13] = {nullptr,
                            "HIMEM driver not intalled.",
                            "IBG file not found.",
                            "Bad IBG file.",
                            "Cannot read from IBG file.",
                            "Not enough extendet memory to load IBG file.",
                            "Not enough memory in HEAP to load IBG file.",
                            "Cannot move data block to extendet memory.",
                            "Incorrect IBG file size.",
                            "Cannot load IBG file. Corrupted IBG file.",
                            "Error while cleaning IBG memory block.",
                            "Cannot clean IBG memory block. Load IBG file first.",
                            "Cannot clean IBG memory block. Bad handler."};
    for (uint8_t code = 1; code <= 12; ++code) {
        std::string text = "old";
        EXPECT_TRUE(backgroundErrorText(code, text));
        EXPECT_EQ(text, want[code]);
    }
    for (uint8_t code : {0, 13, 255}) {
        std::string text = "old";
        EXPECT_FALSE(backgroundErrorText(code, text));
        EXPECT_EQ(text, "old");
    }
}

// The extended memory holds one block of the 96 KB picture and not two, so a block left
// allocated shows as code 5 on the next load.
TEST_F(Background, LoadCodesAndNoBlockLeftBehind) {
    MachineConfig cfg;
    cfg.xmsKB = 150;
    start(cfg);
    const int w = 320, h = 300;  // 98,400 bytes of rows: a 98 KB block
    std::vector<uint8_t> good = ibgBytes(makePicture(w, h));
    writeFile("good.ibg", good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t code;
    };
    std::vector<Case> cases;
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const size_t palette = 15 + rowsSize(w, h);
    cases.push_back({"total one too small", with([&](auto& b) { b[b.size() - 4]--; }), 9});
    cases.push_back({"total missing", with([&](auto& b) { b.resize(b.size() - 2); }), 9});
    cases.push_back({"cut in the rows", with([&](auto& b) { b.resize(15 + 50000); }), 8});
    cases.push_back({"cut in the palette", with([&](auto& b) { b.resize(palette + 100); }), 9});
    cases.push_back({"bad signature", with([&](auto& b) { b[1] = 'b'; }), 3});
    cases.push_back({"short header", with([&](auto& b) { b.resize(14); }), 4});
    cases.push_back({"width 0", with([&](auto& b) { putWord(b, 3, 0); }), 3});
    cases.push_back({"width 1,025", with([&](auto& b) { putWord(b, 3, 1025); }), 3});
    cases.push_back({"height 0", with([&](auto& b) { putWord(b, 5, 0); }), 3});
    cases.push_back({"plane widths not adding up", with([&](auto& b) { putWord(b, 7, 81); }), 3});
    cases.push_back({"plane widths swapped", with([&](auto& b) {
                         putWord(b, 7, 79);
                         putWord(b, 13, 81);
                     }),
                     3});
    cases.push_back(
        {"larger than the extended memory", with([&](auto& b) { putWord(b, 5, 1000); }), 5});
    cases.push_back({"larger than a 16-bit KB count", with([&](auto& b) {
                         putWord(b, 3, 1024);
                         putWord(b, 5, 65535);
                         for (size_t q = 0; q < 4; ++q) putWord(b, 7 + 2 * q, 256);
                     }),
                     5});
    for (const Case& c : cases) {
        writeFile("case.ibg", c.bytes);
        EXPECT_EQ(loadBackground("case.ibg"), c.code) << c.what;
        EXPECT_FALSE(backgroundLoaded) << c.what;
        EXPECT_EQ(backgroundHandle, 0) << c.what;
        // The block of a failed load is gone: the good picture still fits.
        EXPECT_EQ(loadBackground("good.ibg"), 0) << c.what;
        EXPECT_EQ(freeBackground(), 0) << c.what;
    }
    EXPECT_EQ(loadBackground("missing.ibg"), 2);
    EXPECT_FALSE(backgroundLoaded);
}

TEST_F(Background, SecondLoadFreesTheFirstAndFreeTwice) {
    MachineConfig cfg;
    cfg.xmsKB = 150;
    start(cfg);
    writeFile("beer.ibg", ibgBytes(makePicture(320, 300)));
    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    EXPECT_TRUE(backgroundLoaded);
    EXPECT_NE(backgroundHandle, 0);
    // Only one block fits: the second load works because the first block went first.
    EXPECT_EQ(loadBackground("beer.ibg"), 0);
    EXPECT_TRUE(backgroundLoaded);
    // A second load that fails still released the block it replaced.
    EXPECT_EQ(loadBackground("missing.ibg"), 2);
    EXPECT_FALSE(backgroundLoaded);
    EXPECT_EQ(loadBackground("beer.ibg"), 0);
    EXPECT_EQ(freeBackground(), 0);
    EXPECT_EQ(freeBackground(), 11);
    EXPECT_FALSE(backgroundLoaded);
}

TEST_F(Background, NoDriverAndNoHeap) {
    MachineConfig cfg;
    cfg.xmsDriver = false;
    start(cfg);
    writeFile("beer.ibg", ibgBytes(makePicture(8, 2)));
    EXPECT_FALSE(xmsPresent());
    EXPECT_EQ(loadBackground("beer.ibg"), 1);
    EXPECT_FALSE(backgroundLoaded);

    start(MachineConfig{});
    EXPECT_TRUE(xmsPresent());
    // Leave less than the 30,000-byte transfer buffer in the heap.
    uint32_t keep = heapMaxAvail() - 29000;
    void* hold = heapAlloc(keep);
    EXPECT_EQ(loadBackground("beer.ibg"), 6);
    heapFree(hold, keep);
    uint32_t before = heapMaxAvail();
    EXPECT_EQ(loadBackground("beer.ibg"), 0);
    EXPECT_EQ(heapMaxAvail(), before) << "the transfer buffer lives only while loading";
}

TEST_F(Background, FreeCodesForABadHandle) {
    start();
    writeFile("beer.ibg", ibgBytes(makePicture(8, 2)));
    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    uint16_t real = backgroundHandle;
    backgroundHandle = 0;
    EXPECT_EQ(freeBackground(), 12);
    EXPECT_FALSE(backgroundLoaded);
    EXPECT_TRUE(xmsFree(real));

    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    real = backgroundHandle;
    backgroundHandle = uint16_t(real + 0x1234);  // a handle the driver never gave out
    EXPECT_EQ(freeBackground(), 10);
    EXPECT_FALSE(backgroundLoaded);
    EXPECT_EQ(backgroundHandle, 0);
    EXPECT_TRUE(xmsFree(real));
}

TEST_F(Background, XmsAllocFailureLeavesTheHandle) {
    MachineConfig cfg;
    cfg.xmsKB = 64;
    start(cfg);
    ASSERT_TRUE(xmsPresent());
    xmsGetEntry();
    uint16_t handle = 0x55;
    EXPECT_FALSE(xmsAlloc(handle, 65));
    EXPECT_EQ(handle, 0x55);
    ASSERT_TRUE(xmsAlloc(handle, 64));
    EXPECT_NE(handle, 0x55);
    EXPECT_TRUE(xmsFree(handle));
    EXPECT_FALSE(xmsFree(handle));
}

// A read the operating system refuses ends the program as run-time failure 100, and the
// block reserved for the picture is given back first.
TEST_F(Background, ReadErrorIsRuntimeError100) {
    MachineConfig cfg;
    cfg.xmsKB = 150;
    start(cfg);
    // A regular file that opens, but whose every read the system refuses.
    fs::create_symlink("/proc/self/mem", "beer.ibg");
    int code = -1;
    try {
        loadBackground("beer.ibg");
    } catch (const ProgramTermination& t) { code = t.code; }
    EXPECT_EQ(code, 100);
    EXPECT_EQ(backgroundHandle, 0);
    ASSERT_TRUE(xmsPresent());
    xmsGetEntry();
    uint16_t handle = 0;
    EXPECT_TRUE(xmsAlloc(handle, 150)) << "no block of the failed load is left";
}

TEST_F(Background, PaletteRange) {
    start();
    graphicsInit();
    IbgPicture pic = makePicture(8, 2);
    writeFile("beer.ibg", ibgBytes(pic));
    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    std::vector<uint8_t> before(displayDac(), displayDac() + 768);
    setBackgroundPalette();
    const uint8_t* dac = displayDac();
    for (int i = 0; i < 768; ++i) {
        bool inRange = i / 3 >= 16 && i / 3 <= 31;
        EXPECT_EQ(dac[i], inRange ? pic.palette[i] : before[i]) << "byte " << i;
    }
    // A range whose last colour is below its first loads nothing.
    pic.first = 40;
    pic.last = 39;
    for (auto& c : pic.palette) c = 1;
    writeFile("beer.ibg", ibgBytes(pic));
    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    std::vector<uint8_t> now(displayDac(), displayDac() + 768);
    setBackgroundPalette();
    EXPECT_EQ(std::vector<uint8_t>(displayDac(), displayDac() + 768), now);
}

namespace {

struct DrawCase {
    int w, h;
    int x, y;
    int page;
    int clipBottom;
};

// The screen pixel (sx, sy) of the draw page, read from its plane.
uint8_t screenPixel(int page, int sx, int sy) {
    uint32_t base = uint32_t(page) * 19200;
    return vgaPlane(sx % 4)[base + 80u * uint32_t(sy) + uint32_t(sx / 4)];
}

}  // namespace

class BackgroundDraw : public Background, public ::testing::WithParamInterface<DrawCase> {};

// For a picture whose width is a multiple of 4 the screen shows the picture repeated in
// both directions: screen (sx, sy) is picture ((x + sx) mod W, (y + sy) mod H), for every
// row down to the clip bottom, and the rows below it keep what they had.
TEST_P(BackgroundDraw, MatchesThePicturePixelForPixel) {
    const DrawCase c = GetParam();
    start();
    graphicsInit();
    enterMode240();
    clearVideoMemory(0);
    IbgPicture pic = makePicture(c.w, c.h);
    writeFile("beer.ibg", ibgBytes(pic));
    ASSERT_EQ(loadBackground("beer.ibg"), 0);
    selectDrawPage(uint8_t(c.page));
    setClip(319, int16_t(c.clipBottom));
    drawBackground(int16_t(c.x), int16_t(c.y));

    int px0 = ((c.x % c.w) + c.w) % c.w, py0 = ((c.y % c.h) + c.h) % c.h;
    int wrong = 0;
    for (int sy = 0; sy <= c.clipBottom; ++sy)
        for (int sx = 0; sx < 320; ++sx) {
            int px = (px0 + sx) % c.w, py = (py0 + sy) % c.h;
            uint8_t want = pic.pixels[size_t(py) * c.w + px];
            uint8_t got = screenPixel(c.page, sx, sy);
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << "screen (" << sx << "," << sy << ") shows " << int(got)
                              << ", picture (" << px << "," << py << ") is " << int(want);
        }
    EXPECT_EQ(wrong, 0);
    // Below the drawn rows only the first bytes of the next row may be touched (the odd
    // tail of the last copy); every row after it keeps the clear colour, and so does the
    // other page.
    for (int sy = c.clipBottom + 2; sy < 240; ++sy)
        for (int sx = 0; sx < 320; ++sx)
            ASSERT_EQ(screenPixel(c.page, sx, sy), 0) << sx << "," << sy;
    int other = c.page == 0 ? 1 : 0;
    for (int sx = 0; sx < 320; sx += 7) ASSERT_EQ(screenPixel(other, sx, 10), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, BackgroundDraw,
    ::testing::Values(DrawCase{320, 200, 0, 0, 0, 190},    // origin
                      DrawCase{336, 200, 332, 0, 0, 190},  // x = W - 4: the seam in every plane
                      DrawCase{336, 200, 333, 5, 1, 190},  // seam with s = 1, page 1
                      DrawCase{336, 200, 671, 0, 0, 190},  // seam with s = 3, x past W
                      DrawCase{400, 100, 17, 90, 0, 190},  // y across multiples of H
                      DrawCase{400, 100, -3, -1, 0, 190},  // negative scroll positions
                      DrawCase{400, 100, -32768, 32767, 0, 159},  // extremes, 320x200 clip
                      DrawCase{64, 37, 5, 0, 0, 190},             // narrower than the screen
                      DrawCase{12, 5, 10, 3, 1, 190},             // many pieces per plane row
                      DrawCase{1024, 30, 1022, 29, 0, 190},       // the widest picture
                      DrawCase{4, 1, 2, 0, 0, 50}),               // one column per plane
    [](const ::testing::TestParamInfo<DrawCase>& info) {
        const DrawCase& c = info.param;
        auto num = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
        return "W" + num(c.w) + "H" + num(c.h) + "x" + num(c.x) + "y" + num(c.y) + "page" +
               num(c.page) + "clip" + num(c.clipBottom);
    });

// Widths that are no multiple of 4 show a seam where the planes wrap, but the drawing
// stays inside the block and inside the page, even with empty planes (W below 4).
TEST_F(Background, OddWidthsStayInside) {
    start();
    graphicsInit();
    enterMode240();
    for (int w : {1, 2, 3, 5, 7, 13, 1023}) {
        clearVideoMemory(0);
        writeFile("beer.ibg", ibgBytes(makePicture(w, 3)));
        ASSERT_EQ(loadBackground("beer.ibg"), 0) << w;
        selectDrawPage(0);
        setClip(319, 190);
        for (int x : {0, 1, 2, 3, w - 1, -1}) drawBackground(int16_t(x), 1);
        // At x = 0 the picture's first pixels stand at the left of the screen.
        drawBackground(0, 0);
        EXPECT_EQ(screenPixel(0, 0, 0), makePicture(w, 3).pixels[0]) << w;
        for (int sx = 0; sx < 320; ++sx) ASSERT_EQ(screenPixel(0, sx, 200), 0) << w;
    }
}

TEST_F(Background, NothingLoadedDrawsNothing) {
    start();
    graphicsInit();
    enterMode240();
    clearVideoMemory(9);
    selectDrawPage(0);
    setClip(319, 190);
    drawBackground(10, 10);
    for (int sx = 0; sx < 320; ++sx) ASSERT_EQ(screenPixel(0, sx, 0), 9);
}
