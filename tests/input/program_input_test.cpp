// The services inside the whole program: the editor started with a script of mouse and key
// steps; the arrow follows the mouse and, under Scroll Lock, the arrow keys; at the end
// every handler is given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "kvt_writer.h"
#include "machine/pc.h"

namespace {

// The process id in the name keeps runs side by side out of each other's folder. Nothing here
// deletes it, so the caller has to.
std::string makeWorkDir() {
    std::string dir =
        std::filesystem::temp_directory_path() / ("input_program_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name :
         {"level1.kvt", "fire.kvt", "ball.kvt", "debhero.kvt", "level1a.kvt", "sky.kvt"}) {
        KvtFile f;
        for (int i = 0; i < 5; ++i) {
            KvtImage im;
            // In fire.kvt the names run from Af to Ef, with fills 20 to 24; level1.kvt and
            // level1a.kvt share the names Al to El.
            im.name = std::string(1, char('A' + i)) + name[0];
            im.width = 8;
            im.height = 8;
            im.pixels.assign(64, uint8_t(20 + i));
            f.images.push_back(im);
        }
        writeKvt(dir + "/" + name, f);
    }
    return dir;
}

// In the unchained mode four neighbouring pixels lie in four planes, so x & 3 picks the plane and
// x / 4 the byte in an 80-byte row. A page takes 80 * 240 = 19200 bytes. Pixel (199, 115) is in
// plane 3, at 9200 + 49 = 9249 past the page's start.
uint8_t shownPixel(int x, int y) {
    return vgaPlane(x & 3)[uint32_t(getShownPage()) * 19200 + 80 * y + x / 4];
}

// The defaults make a look that never ran fail its checks. Only steered.x would pass at -1, and
// steered.y then fails.
struct Seen {
    int16_t x = -1, y = -1;
    uint8_t hotSpot = 0, fill = 0;
    uint8_t leds = 0xFF;
    bool allInstalled = false;
};

TEST(ProgramInput, EditorCursorFollowsMouseAndKeysAndEverythingIsGivenBack) {
    std::string dir = makeWorkDir();
    ScriptedRun run;
    run.args = {"-m", "-e"};
    run.workDir = dir;
    Seen first, moved, steered;
    // The returned function keeps a reference, so each Seen has to outlive the run. It reads the
    // state when the script calls it, while the handlers are still installed.
    auto look = [](Seen& s) {
        return [&s] {
            s.x = mouseX();
            s.y = mouseY();
            s.hotSpot = shownPixel(s.x, s.y);
            s.fill = shownPixel(s.x + 1, s.y + 2);
            s.leds = keyboardLeds();
            s.allInstalled = timerInstalled && mouseInstalled && keyboardInstalled;
        };
    };
    auto step = [&](uint64_t at, ScriptStep::Kind kind, int x = 0, int y = 0, uint16_t key = 0) {
        ScriptStep s;
        s.atMs = at;
        s.kind = kind;
        s.x = x;
        s.y = y;
        s.key = key;
        run.script.push_back(s);
    };
    auto call = [&](uint64_t at, std::function<void()> fn) {
        ScriptStep s;
        s.atMs = at;
        s.kind = ScriptStep::Call;
        s.fn = std::move(fn);
        run.script.push_back(s);
    };
    step(1500, ScriptStep::MouseBy, 1, 1);  // the first event moves nothing
    call(1600, look(first));
    step(1700, ScriptStep::MouseBy, 40, 20);
    call(1800, look(moved));
    ScriptStep cap;
    cap.atMs = 1900;
    cap.kind = ScriptStep::Capture;
    cap.path = dir + "/moved.png";
    run.script.push_back(cap);
    step(2000, ScriptStep::KeyDown, 0, 0, keyByName("ScrollLock"));
    step(2050, ScriptStep::KeyUp, 0, 0, keyByName("ScrollLock"));
    step(2200, ScriptStep::KeyDown, 0, 0, keyByName("GreyLeft"));
    step(3200, ScriptStep::KeyUp, 0, 0, keyByName("GreyLeft"));
    call(3300, look(steered));
    // push_back has copied the first capture, so the same step can be changed and added again.
    cap.atMs = 3350;
    cap.path = dir + "/steered.png";
    run.script.push_back(cap);
    // The lock outlasts its key's release, so a second press is needed to end it before Esc.
    step(3400, ScriptStep::KeyDown, 0, 0, keyByName("ScrollLock"));
    step(3450, ScriptStep::KeyUp, 0, 0, keyByName("ScrollLock"));
    step(4000, ScriptStep::KeyDown, 0, 0, keyByName("Esc"));
    step(4500, ScriptStep::KeyUp, 0, 0, keyByName("Esc"));

    int code = runScriptedInProcess(run, programMain);
    EXPECT_EQ(code, 0);

    EXPECT_TRUE(first.allInstalled);
    EXPECT_EQ(first.x, 159);
    EXPECT_EQ(first.y, 95) << "half the clip window the shell has set (rows 0..190)";
    // 159 + 40 and 95 + 20: the mouse steps count one to one in pixels here.
    EXPECT_EQ(moved.x, 199);
    EXPECT_EQ(moved.y, 115);
    EXPECT_EQ(moved.hotSpot, 0x10) << "the arrow's outline at the hot spot";
    EXPECT_EQ(moved.fill, 0x0F);
    EXPECT_EQ(steered.leds, 1) << "Scroll Lock's LED on";
    EXPECT_LT(steered.x, 199 - 50) << "held for a second the arrow key moves it far";
    EXPECT_EQ(steered.y, 115);
    EXPECT_EQ(steered.hotSpot, 0x10);

    // Given back in order.
    EXPECT_FALSE(timerInstalled);
    EXPECT_FALSE(mouseInstalled);
    EXPECT_FALSE(keyboardInstalled);
    EXPECT_EQ(timerChipDivisor(), 65536u);
    EXPECT_FALSE(mouseHandlerHooked());
    EXPECT_EQ(keyboardLeds(), 0);
    // The BIOS keyboard buffer's head and tail pointers are equal when it is empty, so no
    // keystroke is left behind.
    EXPECT_EQ(peekw(kBiosDataSegment, 0x1A), peekw(kBiosDataSegment, 0x1C));
    std::filesystem::remove_all(dir);
}

}  // namespace
