// Command-line switches and the number-to-text routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "shell/switches.h"
#include "shell/texts.h"

namespace {

// Feeds argument lists to readSwitches() through a freshly reset machine and compares the global
// switch variables with a full expected state, then checks the text and number conversions with
// plain value tables. The switch variables outlive each case, so the table test puts them back by
// hand after its checks. This helper adds the program name in front and passes the list on as argc
// and argv.
void readWith(std::vector<std::string> args) {
    // Must come before the pointers are taken, since inserting moves the strings.
    args.insert(args.begin(), "/opt/game/game");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer, and the pointers are good only until this
    // function returns.
    machineReset(MachineConfig{}, int(args.size()), argv.data());
    readSwitches();
}

// These defaults must equal the program's initial values and the ones restored at the end of each
// case in the table test.
struct SwitchState {
    bool editor = false, outline = false, m200 = false, useBg = true, noBg = false, fps = false;
    int delay = 0;
    int view = 190, screen = 239;
};

struct SwitchCase {
    std::vector<std::string> args;
    SwitchState want;
};

}  // namespace

TEST(Switches, Table) {
    // Starts from the defaults and applies one change, so each case names only what differs.
    auto state = [](auto change) {
        SwitchState s;
        change(s);
        return s;
    };
    // Only the second character counts, in either case: "xE" selects the editor, and the long run
    // of e after "zz" does not. A digit d gives a delay of d + 1, and the last digit wins, so
    // "-3", "-7" ends at 8.
    const std::vector<SwitchCase> cases = {
        {{}, SwitchState{}},
        {{"-e"}, state([](auto& s) { s.editor = true; })},
        {{"/e"}, state([](auto& s) { s.editor = true; })},
        {{"xE"}, state([](auto& s) { s.editor = true; })},
        {{"-editor"}, state([](auto& s) { s.editor = true; })},
        {{"-z", "-v"}, state([](auto& s) { s.outline = s.fps = true; })},
        {{"-F"}, state([](auto& s) {
             s.m200 = true;
             s.view = 159;
             s.screen = 199;
         })},
        {{"-N"}, state([](auto& s) {
             s.noBg = true;
             s.useBg = false;
         })},
        {{"-L"}, state([](auto& s) { s.useBg = false; })},
        {{"-n", "-l"}, state([](auto& s) {
             s.noBg = true;
             s.useBg = false;
         })},
        {{"-0"}, state([](auto& s) { s.delay = 1; })},
        {{"-9"}, state([](auto& s) { s.delay = 10; })},
        {{"-3", "-7"}, state([](auto& s) { s.delay = 8; })},
        {{"-7", "-e", "-3"}, state([](auto& s) {
             s.delay = 4;
             s.editor = true;
         })},
        // Neither "-m", a lone character, an empty argument nor other letters select anything.
        {{"-m", "e", "", "-x", "--", "-"}, SwitchState{}},
        {{std::string(300, 'q')}, SwitchState{}},
        {{"zz" + std::string(300, 'e')}, state([](auto& s) { s.outline = true; })},
    };
    for (const SwitchCase& c : cases) {
        std::string name;
        // Cuts each argument to 12 characters to keep the 300-character ones readable in a failure
        // message.
        for (const auto& a : c.args) name += "[" + a.substr(0, 12) + "]";
        readWith(c.args);
        EXPECT_EQ(editorMode, c.want.editor) << name;
        EXPECT_EQ(outlineMode, c.want.outline) << name;
        EXPECT_EQ(mode200, c.want.m200) << name;
        EXPECT_EQ(useBackground, c.want.useBg) << name;
        EXPECT_EQ(noBackground, c.want.noBg) << name;
        EXPECT_EQ(showFps, c.want.fps) << name;
        EXPECT_FALSE(helpRequested) << name;
        EXPECT_EQ(frameDelay, c.want.delay) << name;
        EXPECT_EQ(viewBottom, c.want.view) << name;
        EXPECT_EQ(screenBottom, c.want.screen) << name;
        // Switches only turn states on: start the next case from the initial values.
        editorMode = outlineMode = mode200 = noBackground = showFps = false;
        useBackground = true;
        frameDelay = 0;
        viewBottom = 190;
        screenBottom = 239;
    }
}

TEST(NumberTexts, Integers) {
    EXPECT_EQ(longToText(0), "0");
    EXPECT_EQ(longToText(-15), "-15");
    EXPECT_EQ(longToText(907), "907");
    // The lowest value has no positive counterpart in 32 bits, so simply negating it before taking
    // digits would overflow.
    EXPECT_EQ(longToText(INT32_MIN), "-2147483648");
    EXPECT_EQ(longToText(INT32_MAX), "2147483647");
    EXPECT_EQ(intToText(-32768), "-32768");
    EXPECT_EQ(intToText(32767), "32767");
    EXPECT_EQ(wordToText(65535), "65535");
    EXPECT_EQ(wordToText(0), "0");
}

// Two decimals, rounded: 123.456 becomes 123.46. 1e300 has 301 digits before the point, 304
// characters with ".00", and is cut to 255.
TEST(NumberTexts, Reals) {
    EXPECT_EQ(realToText(0.5), "0.50");
    EXPECT_EQ(realToText(123.456), "123.46");
    EXPECT_EQ(realToText(36.0), "36.00");
    EXPECT_EQ(realToText(70.0), "70.00");
    EXPECT_EQ(realToText(5.5), "5.50");
    EXPECT_EQ(realToText(0.0), "0.00");
    EXPECT_EQ(realToText(-2.25), "-2.25");
    EXPECT_EQ(realToText(18.199), "18.20");
    // Texts hold at most 255 characters.
    EXPECT_EQ(realToText(1e300).size(), 255u);
}

// The text must fit a signed 32-bit number, of which the low 16 bits are returned: 65539 is 65536
// + 3 and gives 3. Failure gives -1, but so does the valid 2147483647, whose low half is $FFFF, so
// a caller cannot tell them apart. Blanks are skipped in front but not behind.
TEST(NumberTexts, NameToNumber) {
    struct Case {
        const char* text;
        int16_t want;
    };
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"23", 23},
        {" 12", 12},
        {"   5", 5},
        {"+3", 3},
        {"-4", -4},
        {"$1F", 31},
        {"$1f", 31},
        {"$0", 0},
        {"-$10", -16},
        {"00012", 12},
        {"32767", 32767},
        {"65536", 0},
        {"65539", 3},
        {"$12345", 0x2345},
        {"2147483647", -1},
        {"-2147483648", 0},
        {"", -1},
        {" ", -1},
        {"12x", -1},
        {"12 ", -1},
        {"x12", -1},
        {"$", -1},
        {"-", -1},
        {"$G", -1},
        {"1.5", -1},
        {"DEB", -1},
        {"2147483648", -1},
        {"$100000000", -1},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(nameToNumber(c.text), c.want) << '"' << c.text << '"';
}
