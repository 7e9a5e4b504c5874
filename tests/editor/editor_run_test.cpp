// The editor driven with the mouse and keys in whole-program runs; "game.lvl" is checked
// byte for byte afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor_fixture.h"
#include "input/mouse.h"
#include "input/timer.h"

using namespace editortest;

namespace {

void expectLevelFile(const std::vector<uint8_t>& file, const std::vector<LevelRecord>& records) {
    ASSERT_EQ(file.size(), records.size() * sizeof(LevelRecord));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(recordAt(file, i), recordBytes(records[i])) << "record " << i;
    }
}

}  // namespace

TEST(EditorRun, PlacesObjectsAndMarkersAtTheCursorTipAndIgnoresTypedKeys) {
    EditorRun run;
    EditorScript s;
    s.leftClick(100, 50);    // kind 0 at the cursor's tip
    s.clickBar(kObject, 2);  // kind 2, the fist
    s.leftClick(200, 120);
    s.key(keyByName("A"));  // typed characters are thrown away
    s.key(keyByName("1"));
    s.key(keyByName("Enter"));
    s.clickBar(kStart);
    s.leftClick(30, 40);
    s.clickBar(kFinish);
    s.leftClick(250, 60);
    s.leftClick(10, 10);  // back in placing mode after the finish was set
    s.escape();
    RunResult r = run.run(s);
    expectCleanRun(r);

    LevelRecord want = defaultRecord();
    addObject(want, placed(100, 50, 0, kImgLamp));
    addObject(want, placed(200, 120, 2, kImgFist));
    addObject(want, placed(10, 10, 2, kImgFist));
    want.startX = 30;
    want.startY = 40;
    want.finishX = 250;
    want.finishY = 60;
    expectLevelFile(run.levelFile(), {want});
    EXPECT_FALSE(std::filesystem::exists(run.path("game.old")));
}

struct CornerCase {
    const char* name;
    std::vector<std::pair<BarPoint, std::pair<int, int>>> corners;  // button, then click
    int16_t left, top, right, bottom;
};

class EditorCorners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(EditorCorners, SettingACornerPastTheOtherPushesItAHundredPixelsAway) {
    const CornerCase& c = GetParam();
    EditorRun run;
    EditorScript s;
    s.clickBar(kBars);
    for (const auto& [button, at] : c.corners) {
        s.clickBar(button);
        s.leftClick(at.first, at.second);
    }
    s.leftClick(60, 60);  // the corner bar still places objects
    s.clickBar(kExit);    // not drawn on the corner bar, but it works there
    expectCleanRun(run.run(s));

    LevelRecord want = defaultRecord();
    want.boundLeft = c.left;
    want.boundTop = c.top;
    want.boundRight = c.right;
    want.boundBottom = c.bottom;
    addObject(want, placed(60, 60, 0, kImgLamp));
    expectLevelFile(run.levelFile(), {want});
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, EditorCorners,
    ::testing::Values(
        // Left 250 passes right 200: right := 350; top 150 stays above bottom 200.
        CornerCase{"UpLeftPastRight", {{kUpLeft, {250, 150}}}, 250, 150, 350, 200},
        // Right 100 < left 250: left := 0; bottom 20 < top 150: top := -80.
        CornerCase{
            "DownRightPastBoth", {{kUpLeft, {250, 150}}, {kDownRight, {100, 20}}}, 0, -80, 100, 20},
        // Equal edges are left as they are.
        CornerCase{"EqualEdges",
                   {{kUpLeft, {250, 150}}, {kDownRight, {100, 20}}, {kUpLeft, {100, 20}}},
                   100,
                   20,
                   100,
                   20},
        CornerCase{"DownRightInside", {{kDownRight, {300, 170}}}, -200, -200, 300, 170}),
    [](const ::testing::TestParamInfo<CornerCase>& i) { return std::string(i.param.name); });

TEST(EditorRun, RightClickSelectsSecondRightClickErasesAndTheListCompacts) {
    EditorRun run;
    EditorScript s;
    s.leftClick(20, 20);     // A
    s.leftClick(80, 20);     // B
    s.leftClick(140, 20);    // C
    s.rightClick(85, 30);    // selects B
    s.rightClick(85, 30);    // erases B
    s.rightClick(25, 30);    // selects A
    s.rightClick(200, 150);  // empty space: deselects
    s.rightClick(25, 30);    // selects A again rather than erasing it
    s.clickBar(kDelete);     // erases the selected A
    s.rightClick(250, 150);  // two right clicks on empty space do nothing
    s.rightClick(250, 150);
    s.escape();
    expectCleanRun(run.run(s));

    LevelRecord want = defaultRecord();
    addObject(want, placed(140, 20, 0, kImgLamp));
    expectLevelFile(run.levelFile(), {want});
}

TEST(EditorRun, PickingPrefersObjectsWithoutOutlineThenTheLastInTheList) {
    EditorRun run;
    EditorScript s;
    s.leftClick(100, 100);  // O1: kind 0, 20 x 20 outlined square
    s.clickBar(kObject, 7);
    s.leftClick(95, 112);     // S: kind 7, 30 x 10 box without outline
    s.clickBar(kObject, 17);  // 7 + 17 wraps past 21 to kind 2
    s.leftClick(104, 104);    // O2: kind 2, 16 x 24 outlined
    s.rightClick(110, 117);   // inside all three: S wins
    s.clickBar(kDelete);
    s.rightClick(110, 117);  // inside O1 and O2: the later O2 wins
    s.clickBar(kDelete);
    s.escape();
    expectCleanRun(run.run(s));

    LevelRecord want = defaultRecord();
    addObject(want, placed(100, 100, 0, kImgLamp));
    expectLevelFile(run.levelFile(), {want});
}

struct ScrollCase {
    const char* name;
    int x, y;          // where the right button is held
    int signX, signY;  // the direction the view must have moved
    bool mode200;
};

class EditorScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(EditorScroll, HoldingTheRightButtonInTheMarginScrollsByFifty) {
    const ScrollCase& c = GetParam();
    EditorRun run;
    Findings view(run.path("view.txt"));
    EditorScript s(c.mode200);
    s.moveTo(c.x, c.y);
    s.buttons(2);
    s.wait(300);
    s.callNow([&] {
        view.note("x", editScrollX);
        view.note("y", editScrollY);
    });
    s.buttons(0);          // the release neither scrolls nor picks
    s.leftClick(160, 80);  // an object at the cursor shows where the view is
    s.escape();
    expectCleanRun(
        run.run(s, c.mode200 ? std::vector<std::string>{"-f"} : std::vector<std::string>{}));

    std::vector<uint8_t> file = run.levelFile();
    ASSERT_EQ(file.size(), sizeof(LevelRecord));
    LevelRecord got;
    std::memcpy(&got, file.data(), sizeof got);
    ASSERT_EQ(int(got.objectCount), 1);
    const int dx = got.objects[0].x - 160, dy = got.objects[0].y - 80;
    EXPECT_EQ(dx % 50, 0);
    EXPECT_EQ(dy % 50, 0);
    EXPECT_EQ(dx > 0 ? 1 : dx < 0 ? -1 : 0, c.signX) << dx;
    EXPECT_EQ(dy > 0 ? 1 : dy < 0 ? -1 : 0, c.signY) << dy;
    if (c.signX != 0 && c.signY != 0) { EXPECT_EQ(std::abs(dx), std::abs(dy)); }
    // The view as it was while the button was held: the release added nothing.
    auto held = view.read();
    EXPECT_EQ(held["x"], dx);
    EXPECT_EQ(held["y"], dy);
    // Nothing else of the level changed.
    LevelRecord want = defaultRecord();
    addObject(want, got.objects[0]);
    want.objects[0].kind = 0;
    want.objects[0].image = kImgLamp;
    EXPECT_EQ(recordBytes(got), recordBytes(want));
}

INSTANTIATE_TEST_SUITE_P(Margins, EditorScroll,
                         ::testing::Values(ScrollCase{"Right", 317, 100, 1, 0, false},
                                           ScrollCase{"Left", 2, 100, -1, 0, false},
                                           ScrollCase{"Top", 160, 2, 0, -1, false},
                                           ScrollCase{"Bottom", 160, 188, 0, 1, false},
                                           ScrollCase{"TopRightCorner", 317, 2, 1, -1, false},
                                           ScrollCase{"BottomLeftCorner", 2, 188, -1, 1, false},
                                           ScrollCase{"Bottom200", 160, 157, 0, 1, true},
                                           ScrollCase{"AboveBottomMargin", 160, 184, 0, 0, false}),
                         [](const ::testing::TestParamInfo<ScrollCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(EditorRun, ARightClickInTheMarginNeitherScrollsNorPicks) {
    EditorRun run;
    EditorScript s;
    s.leftClick(1, 90);           // a lamp reaching into the left margin
    s.instantRightClick(3, 100);  // on the lamp, but in the margin
    s.rightClick(10, 100);        // selects the lamp (it would erase a selected one)
    s.escape();
    expectCleanRun(run.run(s));
    LevelRecord want = defaultRecord();
    addObject(want, placed(1, 90, 0, kImgLamp));
    expectLevelFile(run.levelFile(), {want});
}

TEST(EditorRun, LevelStepsPastTenBackToZeroAndTheFileGrowsOneRecordPerNewLevel) {
    EditorRun run;
    Findings sizes(run.path("sizes.txt"));
    const std::string lvl = run.path("game.lvl");
    auto noteRecords = [&](int step) {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(lvl, ec);
        sizes.note("after" + std::to_string(step), ec ? -1 : long(bytes / sizeof(LevelRecord)));
    };
    EditorScript s;
    s.leftClick(50, 50);  // A on level 0
    for (int i = 1; i <= 10; ++i) {
        s.clickBar(kLevel);
        s.call([&, i] { noteRecords(i); });
    }
    s.leftClick(70, 70);  // B on level 10
    s.clickBar(kLevel);   // saves 10, back to level 0
    s.call([&] { noteRecords(11); });
    s.leftClick(90, 90);  // C joins A on level 0 as read back
    s.clickBar(kLevel);   // saves 0, on to level 1
    s.call([&] { noteRecords(12); });
    s.escape();
    expectCleanRun(run.run(s));

    auto found = sizes.read();
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(found["after" + std::to_string(i)], i) << i;
    EXPECT_EQ(found["after11"], 11);
    EXPECT_EQ(found["after12"], 11);

    std::vector<LevelRecord> want(11, defaultRecord());
    addObject(want[0], placed(50, 50, 0, kImgLamp));
    addObject(want[0], placed(90, 90, 0, kImgLamp));
    addObject(want[10], placed(70, 70, 0, kImgLamp));
    expectLevelFile(run.levelFile(), want);
}

struct DeleteCase {
    const char* name;
    std::vector<BarPoint> arm;  // buttons that arm the mode (and come back to the main bar)
    std::function<void(LevelRecord&)> expect;
};

class EditorDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(EditorDelete, DeleteKeepsStartAndFinishModesAndCancelsCornerModes) {
    const DeleteCase& c = GetParam();
    EditorRun run;
    EditorScript s;
    for (BarPoint p : c.arm) s.clickBar(p);
    s.clickBar(kDelete);
    s.leftClick(120, 90);
    s.escape();
    expectCleanRun(run.run(s));
    LevelRecord want = defaultRecord();
    c.expect(want);
    expectLevelFile(run.levelFile(), {want});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EditorDelete,
    ::testing::Values(
        DeleteCase{"Start",
                   {kStart},
                   [](LevelRecord& r) {
                       r.startX = 120;
                       r.startY = 90;
                   }},
        DeleteCase{"Finish",
                   {kFinish},
                   [](LevelRecord& r) {
                       r.finishX = 120;
                       r.finishY = 90;
                   }},
        DeleteCase{"UpLeft",
                   {kBars, kUpLeft, kBars},
                   [](LevelRecord& r) { addObject(r, placed(120, 90, 0, kImgLamp)); }},
        DeleteCase{"DownRight",
                   {kBars, kDownRight, kBars},
                   [](LevelRecord& r) { addObject(r, placed(120, 90, 0, kImgLamp)); }}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

TEST(EditorRun, AFullListRefusesTheNextObjectAndOtherRecordsStayByteForByte) {
    EditorRun run;
    LevelRecord full = defaultRecord();
    full.reserved = 7;
    for (int i = 0; i < 249; ++i) addObject(full, placed(int16_t(i * 3), 150, 7, kImgSlab));
    LevelRecord second = defaultRecord();
    second.backColour = 5;
    second.reserved = 0x55;
    addObject(second, placed(-30, 40, 19, 1234));  // a stored image that only the editor resets
    LevelRecord third = defaultRecord();
    third.startX = -999;
    std::vector<uint8_t> file = recordBytes(full);
    for (const LevelRecord* r : {&second, &third}) {
        auto b = recordBytes(*r);
        file.insert(file.end(), b.begin(), b.end());
    }
    writeBytes(run.path("game.lvl"), file);

    EditorScript s;
    s.leftClick(10, 10);  // the 250th object
    s.leftClick(30, 30);  // refused: the list is full
    s.escape();
    expectCleanRun(run.run(s));

    addObject(full, placed(10, 10, 0, kImgLamp));
    expectLevelFile(run.levelFile(), {full, second, third});
}

TEST(EditorRun, ImagesAreResetFromTheKindWhenLeavingAndUnknownKindsDoNoHarm) {
    EditorRun run;
    LevelRecord lv = defaultRecord();
    addObject(lv, placed(100, 100, 7, 999));  // a stale image number
    addObject(lv, placed(40, 40, 200, 77));   // a kind the program does not know
    addObject(lv, placed(150, 60, 2, 0));
    writeBytes(run.path("game.lvl"), recordBytes(lv));

    EditorScript s;
    s.rightClick(45, 45);    // nothing to pick at the unknown kind's place
    s.rightClick(110, 105);  // selects the slab, whose box holds the cursor
    s.escape();
    expectCleanRun(run.run(s));

    lv.objects[0].image = kImgSlab;
    lv.objects[2].image = kImgFist;
    expectLevelFile(run.levelFile(), {lv});
}

TEST(EditorRun, TheKeyboardMouseMovesThePointerAndSpacePlaces) {
    EditorRun run;
    EditorScript s;
    s.key(keyByName("ScrollLock"));
    s.keyDown(keyByName("Right"));
    s.wait(300);
    s.keyUp(keyByName("Right"));
    s.key(keyByName("Space"));  // the left button
    s.key(keyByName("ScrollLock"));
    s.escape();
    expectCleanRun(run.run(s));

    std::vector<uint8_t> file = run.levelFile();
    ASSERT_EQ(file.size(), sizeof(LevelRecord));
    LevelRecord got;
    std::memcpy(&got, file.data(), sizeof got);
    ASSERT_EQ(int(got.objectCount), 1);
    EXPECT_GT(int(got.objects[0].x), 159);
    EXPECT_EQ(int(got.objects[0].y), 119);
    LevelRecord want = defaultRecord();
    addObject(want, placed(got.objects[0].x, 119, 0, kImgLamp));
    EXPECT_EQ(recordBytes(got), recordBytes(want));
}

TEST(EditorRun, AnObjectCountBeyondTheSlotsDoesNoHarm) {
    EditorRun run;
    LevelRecord lv = defaultRecord();
    addObject(lv, placed(100, 100, 7, kImgSlab));
    lv.objectCount = 0xFFFF;
    writeBytes(run.path("game.lvl"), recordBytes(lv));

    EditorScript s;
    s.leftClick(30, 30);     // refused: the list counts as full
    s.rightClick(110, 105);  // picks the slab
    s.rightClick(110, 105);
    s.clickBar(kDelete);
    s.escape();
    expectCleanRun(run.run(s));
    EXPECT_EQ(run.levelFile().size(), sizeof(LevelRecord));
}

// The machine's wake-ups change nothing the editor sees: a session of clicks, typing, the
// keyboard mouse and long idle stretches, run with the host woken at every tick and retrace
// and run with the ticks and retraces left to the next input while the editor waits, gives
// the same screens, the same clock and cursor at every moment looked at, the same level
// file and the same output.
TEST(EditorRun, TheSessionIsTheSameWhetherTheHostWakesAtEachTickOrAtTheNextInput) {
    std::map<bool, std::vector<std::string>> seen;
    std::map<bool, std::vector<uint8_t>> files;
    std::map<bool, std::string> outputs;
    for (bool each : {true, false}) {
        EditorRun run;
        const std::string notes = run.path("notes.txt");
        EditorScript s;
        auto note = [&s, notes](const std::string& frame) {
            s.call([notes] {
                std::ofstream(notes, std::ios::app)
                    << machineNow() << " " << machineTimerTicks() << " " << standardTicks() << " "
                    << mouseX() << "," << mouseY() << " " << scriptedHostRecord().retraces << "\n";
            });
            s.capture(frame);
        };
        note(run.path("a.png"));
        s.wait(2000);  // idle
        note(run.path("b.png"));
        s.leftClick(100, 50);
        s.clickBar(kObject, 3);
        s.leftClick(200, 120);
        s.wait(1500);
        note(run.path("c.png"));
        s.key(keyByName("ScrollLock"));
        s.keyDown(keyByName("Right"));
        s.wait(400);
        s.keyUp(keyByName("Right"));
        s.key(keyByName("Space"));
        s.key(keyByName("ScrollLock"));
        note(run.path("d.png"));
        s.rightClick(200, 120);  // selected: the ghost follows the cursor
        s.moveTo(150, 80);
        s.wait(1000);
        note(run.path("e.png"));
        s.leftClick(150, 80);
        s.escape();
        MachineConfig cfg;
        cfg.wakeForEachTick = each;
        outputs[each] = run.run(s, {}, cfg).output;
        files[each] = run.levelFile();
        std::ifstream in(notes);
        for (std::string line; std::getline(in, line);) seen[each].push_back(line);
        for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
            const std::vector<uint8_t> png = readBytes(run.path(f));
            seen[each].push_back(std::string(f) + " " + std::string(png.begin(), png.end()));
        }
    }
    EXPECT_EQ(seen[true].size(), 10u);
    EXPECT_EQ(seen[false], seen[true]);
    EXPECT_EQ(files[false], files[true]);
    EXPECT_FALSE(files[true].empty());
    EXPECT_EQ(outputs[false], outputs[true]);
}
