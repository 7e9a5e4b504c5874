// What the editor shows: the help pages in both screen modes, the bar's pressed look, the
// title line; pixels read from the displayed page while the program runs, and frames
// captured as PNG for a person to look at (in the build directory, editor_frames/).
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"

using namespace editortest;

namespace {

constexpr uint8_t kInkRule = 9, kInkLight = 15, kInkDark = 7, kInkHeading = 12, kInkTitle = 3,
                  kInkText = 7;

std::string framesDir(const std::string& test) {
    std::string dir = std::string(BINARY_DIR) + "/editor_frames/" + test;
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

class EditorHelpFrames : public ::testing::TestWithParam<bool> {};

TEST_P(EditorHelpFrames, HelpPagesFitTheScreenModeAndTheirButtonPressesIn) {
    const bool mode200 = GetParam();
    EditorRun run;
    Findings f(run.path("findings.txt"));
    const std::string frames = framesDir(mode200 ? "help200" : "help240");
    EditorScript s(mode200);
    const int vb = s.vb();
    const int frameTop = vb + 16;  // the top bevel line of the help button

    s.capture(frames + "/editor.png");
    s.call([&] {
        f.note("editorTitle", countShown(1, vb + 27, 318, vb + 40, kInkTitle));
        f.note("editorLevelFrame", shownPixel(10, vb + 2));
    });
    s.clickBar(kHelp);
    s.capture(frames + "/page1.png");
    s.call([&] {
        f.note("p1rule80", countShown(0, 80, 318, 80, kInkRule));
        f.note("p1rule165", countShown(0, 165, 318, 165, kInkRule));
        f.note("p1rule0", countShown(0, 0, 318, 0, kInkRule));
        f.note("p1heading", countShown(120, 1, 200, 14, kInkHeading));
        f.note("p1tallText", countShown(0, 181, 128, 185, kInkText));
        f.note("p1button", shownPixel(140, frameTop));
        f.note("p1title", countShown(1, vb + 27, 318, vb + 40, kInkTitle));
    });
    s.moveTo(kHelpButton.x, vb + kHelpButton.dy);
    s.buttons(1);
    s.capture(frames + "/page1_pressed.png");
    s.call([&] { f.note("p1pressed", shownPixel(140, frameTop)); });
    s.buttons(0);  // let go on the button: the second page
    s.capture(frames + "/page2.png");
    s.call([&] {
        f.note("p2heading", countShown(100, 1, 230, 14, kInkHeading));
        f.note("p2rule165", countShown(0, 165, 318, 165, kInkRule));
        f.note("p2button", shownPixel(140, frameTop));
        f.note("p2tallText", countShown(0, 169, 128, 185, kInkText));
    });
    s.key(keyByName("Space"));  // any typed key ends the page
    s.capture(frames + "/back.png");
    s.call([&] { f.note("backLevelFrame", shownPixel(10, vb + 2)); });
    s.escape();
    expectCleanRun(
        run.run(s, mode200 ? std::vector<std::string>{"-f"} : std::vector<std::string>{}));

    auto m = f.read();
    EXPECT_GT(m["editorTitle"], 0);
    EXPECT_EQ(m["editorLevelFrame"], kInkLight);
    EXPECT_EQ(m["p1rule80"], 319);
    EXPECT_EQ(m["p1rule165"], 319);
    EXPECT_EQ(m["p1rule0"], 319);
    EXPECT_GT(m["p1heading"], 0);
    EXPECT_GT(m["p1title"], 0);
    EXPECT_EQ(m["p1button"], kInkLight);
    EXPECT_EQ(m["p1pressed"], kInkDark);
    EXPECT_GT(m["p2heading"], 0);
    EXPECT_EQ(m["p2rule165"], 319);
    EXPECT_EQ(m["p2button"], kInkLight);
    EXPECT_EQ(m["backLevelFrame"], kInkLight);
    if (mode200) {
        // The lines below the rule at 165 belong to the tall screen only.
        EXPECT_EQ(m["p1tallText"], 0);
        EXPECT_EQ(m["p2tallText"], 0);
    } else {
        EXPECT_GT(m["p1tallText"], 0);
        EXPECT_GT(m["p2tallText"], 0);
    }
    // The help leaves the level as it was.
    std::vector<uint8_t> file = run.levelFile();
    EXPECT_EQ(file, recordBytes(defaultRecord()));
}

INSTANTIATE_TEST_SUITE_P(Modes, EditorHelpFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Mode200" : "Mode240");
                         });

TEST(EditorFrames, HeldLeftButtonSinksTheButtonUnderItsPressedLookRectangle) {
    EditorRun run;
    Findings f(run.path("findings.txt"));
    const std::string frames = framesDir("pressed");
    EditorScript s;
    const int vb = s.vb();
    // Place something so the work area shows an object and the markers.
    s.leftClick(140, 90);
    s.moveTo(kLevel.x, vb + kLevel.dy);
    s.buttons(1);
    s.capture(frames + "/level_pressed.png");
    s.call([&] {
        f.note("levelHeld", shownPixel(10, vb + 2));
        f.note("deleteHeld", shownPixel(290, vb + 2));  // DELETE stays raised
    });
    s.moveTo(60, vb + 30);  // let go away from every button: nothing happens
    s.buttons(0);
    s.call([&] { f.note("levelReleased", shownPixel(10, vb + 2)); });
    // The corner bar: "UP LEFT" sinks only inside its short rectangle (to tw + 1).
    s.clickBar(kBars);
    s.capture(frames + "/corner_bar.png");
    s.moveTo(52, vb + 8);
    s.buttons(1);
    s.call([&] { f.note("upLeftOutside", shownPixel(10, vb + 2)); });
    s.buttons(0);
    s.moveTo(20, vb + 8);
    s.buttons(1);
    s.capture(frames + "/upleft_pressed.png");
    s.call([&] { f.note("upLeftInside", shownPixel(10, vb + 2)); });
    s.buttons(0);  // arms the upper-left corner
    s.capture(frames + "/corner_armed.png");
    s.moveTo(40, 40);
    s.capture(frames + "/corner_ghostless.png");
    s.escape();
    expectCleanRun(run.run(s));

    auto m = f.read();
    EXPECT_EQ(m["levelHeld"], kInkDark);
    EXPECT_EQ(m["deleteHeld"], kInkLight);
    EXPECT_EQ(m["levelReleased"], kInkLight);
    EXPECT_EQ(m["upLeftOutside"], kInkLight);
    EXPECT_EQ(m["upLeftInside"], kInkDark);
    LevelRecord want = defaultRecord();
    addObject(want, placed(140, 90, 0, kImgLamp));
    EXPECT_EQ(run.levelFile(), recordBytes(want));
}

TEST(EditorFrames, GhostsOutlineWhatTheNextClickAffectsAndTheMarginShowsItsMark) {
    EditorRun run;
    Findings f(run.path("findings.txt"));
    const std::string frames = framesDir("ghosts");
    EditorScript s;
    const int vb = s.vb();
    const uint8_t back = 8, lampInk = 12, lampColour = 14;  // outline class 5 draws in 12
    s.moveTo(100, 60);
    s.capture(frames + "/placing_ghost.png");
    s.call([&] {
        f.note("ghostTop", shownPixel(115, 60));  // the lamp's outline, XORed on the floor
        f.note("ghostRight", shownPixel(119, 70));
    });
    s.moveTo(130, 60);
    s.call([&] { f.note("oldGhostGone", shownPixel(115, 60)); });
    s.leftClick(200, 100);
    s.rightClick(205, 110);  // selects the new lamp
    s.moveTo(250, 150);
    s.capture(frames + "/selected_ghost.png");
    s.call([&] { f.note("selectedTop", shownPixel(210, 100)); });
    s.moveTo(2, 150);  // into the scroll margin
    s.capture(frames + "/margin_mark.png");
    s.call([&] { f.note("markShown", 140 - countShown(0, vb + 16, 9, vb + 29, back)); });
    s.moveTo(60, 150);
    s.call([&] { f.note("markGone", 140 - countShown(0, vb + 16, 9, vb + 29, back)); });
    s.escape();
    expectCleanRun(run.run(s));

    auto m = f.read();
    EXPECT_EQ(m["ghostTop"], back ^ lampInk);
    EXPECT_EQ(m["ghostRight"], back ^ lampInk);
    EXPECT_EQ(m["oldGhostGone"], back);
    EXPECT_EQ(m["selectedTop"], lampColour ^ lampInk);
    EXPECT_GT(m["markShown"], 0);
    EXPECT_EQ(m["markGone"], 0);
    LevelRecord want = defaultRecord();
    addObject(want, placed(200, 100, 0, kImgLamp));
    EXPECT_EQ(run.levelFile(), recordBytes(want));
}

TEST(EditorFrames, EscTappedOnTheFirstHelpPageTurnsThePageAndTheEditorGoesOn) {
    EditorRun run;
    Findings f(run.path("findings.txt"));
    EditorScript s;
    const int vb = s.vb();
    s.clickBar(kHelp);
    s.escape(60);
    s.wait(1000);
    s.call([&] {
        f.note("page2Heading", countShown(100, 1, 230, 14, kInkHeading));
        f.note("page2Rule98", countShown(0, 98, 318, 98, kInkRule));
    });
    s.clickBar(kHelpButton);  // "DONE"
    s.call([&] { f.note("editorFrame", shownPixel(10, vb + 2)); });
    s.leftClick(70, 80);
    s.escape();
    expectCleanRun(run.run(s));

    auto m = f.read();
    EXPECT_GT(m["page2Heading"], 0);
    EXPECT_EQ(m["page2Rule98"], 319);
    EXPECT_EQ(m["editorFrame"], kInkLight);
    LevelRecord want = defaultRecord();
    addObject(want, placed(70, 80, 0, kImgLamp));
    EXPECT_EQ(run.levelFile(), recordBytes(want));
}

TEST(EditorFrames, EscHeldOnAHelpPageLeavesTheEditorAndSaves) {
    // A closed window holds Esc: the help pages give way and the editor saves.
    EditorRun run;
    Findings f(run.path("findings.txt"));
    const std::string lvl = run.path("game.lvl");
    EditorScript s;
    s.leftClick(70, 80);
    s.clickBar(kHelp);
    s.clickBar(kHelpButton);  // on the second page now
    s.keyDown(keyByName("Esc"));
    s.wait(1500);
    s.call([&] {
        std::error_code ec;
        f.note("savedWhileHeld", long(std::filesystem::file_size(lvl, ec)));
    });
    s.keyUp(keyByName("Esc"));
    expectCleanRun(run.run(s));
    EXPECT_EQ(f.read()["savedWhileHeld"], long(sizeof(LevelRecord)));
    LevelRecord want = defaultRecord();
    addObject(want, placed(70, 80, 0, kImgLamp));
    EXPECT_EQ(run.levelFile(), recordBytes(want));
}

TEST(EditorFrames, OutlineModeDrawsObjectsAndMarkersAsTheirOutlines) {
    EditorRun run;
    Findings f(run.path("findings.txt"));
    EditorScript s;
    s.leftClick(100, 60);
    s.moveTo(250, 150);  // the cursor's ghost away from the lamp
    s.capture(framesDir("outline") + "/outline_mode.png");
    s.call([&] {
        f.note("lampEdge", shownPixel(110, 60));    // outline class 5: ink 12
        f.note("lampInside", shownPixel(110, 70));  // the image itself is not drawn
        f.note("startEdge", shownPixel(160, 5));    // the start marker at (160, 0), class 1
        f.note("finishEdge", shownPixel(50, 5));    // the finish marker at (50, 0), class 2
    });
    s.escape();
    expectCleanRun(run.run(s, {"-z"}));
    auto m = f.read();
    EXPECT_EQ(m["lampEdge"], 12);
    EXPECT_EQ(m["lampInside"], 8);
    EXPECT_EQ(m["startEdge"], 7);
    EXPECT_EQ(m["finishEdge"], 9);
}
