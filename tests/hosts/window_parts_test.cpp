// What the window hosts share beside the picture's place: the runs of changed lines they
// draw, and the title with the pause, a note and the lock lights.
#include <gtest/gtest.h>

#include "hosts/common/screen_window.h"

namespace {

std::vector<uint8_t> linesFrom(const char* marks) {
    std::vector<uint8_t> v;
    for (const char* c = marks; *c; ++c) v.push_back(*c == '#' ? 1 : 0);
    return v;
}

std::string runsOf(const char* marks) {
    std::string s;
    for (const LineRun& r : changedRuns(linesFrom(marks)))
        s += std::to_string(r.first) + "+" + std::to_string(r.count) + " ";
    return s;
}

}  // namespace

// A gap of up to four unchanged lines joins two runs into one request; five keep them apart.
TEST(WindowParts, ChangedLinesAreDrawnInRuns) {
    EXPECT_EQ(runsOf(""), "");
    EXPECT_EQ(runsOf("......"), "");
    EXPECT_EQ(runsOf("#"), "0+1 ");
    EXPECT_EQ(runsOf("..##...."), "2+2 ");
    EXPECT_EQ(runsOf("#....#"), "0+6 ");
    EXPECT_EQ(runsOf("#.....#"), "0+1 6+1 ");
    EXPECT_EQ(runsOf("...#.....##...#"), "3+1 9+6 ");
}

TEST(WindowParts, TheTitleShowsThePauseANoteAndTheLights) {
    WindowTitle t;
    EXPECT_EQ(windowTitleText(t), "Brumlet  [ ] Scroll Lock  [ ] Num Lock  [ ] Caps Lock");
    t.leds = 5;
    t.paused = true;
    t.note = "screenshot a.png";
    EXPECT_EQ(windowTitleText(t),
              "Brumlet - PAUSED - screenshot a.png  [*] Scroll Lock  [ ] Num Lock  [*] Caps Lock");
}

// A second screenshot within the same second gets -2, then -3.
TEST(WindowParts, ScreenshotNamesNeverTakeAnExistingOne) {
    std::vector<std::string> taken;
    auto exists = [&](const std::string& p) {
        return std::find(taken.begin(), taken.end(), p) != taken.end();
    };
    const std::string first = freshScreenshotName("/shots", exists);
    EXPECT_EQ(first.rfind("/shots/brumlet-", 0), 0u) << first;
    taken.push_back(first + ".png");
    const std::string second = freshScreenshotName("/shots", exists);
    if (second.size() == first.size() + 2) {  // the same second
        EXPECT_EQ(second, first + "-2");
        taken.push_back(second + ".png");
        EXPECT_EQ(freshScreenshotName("/shots", exists).substr(first.size(), 2), "-3");
    }
}
