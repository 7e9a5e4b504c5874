// What the window hosts share beside the picture's place: the runs of changed lines they
// draw, the title with the pause, a note and the lock lights, and the clock that stands
// during a pause.
#include <gtest/gtest.h>

#include "hosts/common/pause_clock.h"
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

// The title as the window last showed it.
TitleState title;
std::string shownTitle;
void retitle() { shownTitle = windowTitleText(title.parts); }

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

// The note shows at once and stays its four seconds; the lights and the pause keep showing.
TEST(WindowParts, TheNoteGoesFromTheTitleWhenItsTimeIsUp) {
    titleShowLeds(title, 0xfc, retitle);  // beyond the three lights
    titleShowPaused(title, true, retitle);
    titleShowNote(title, "saved", 10000, retitle);
    const std::string withNote =
        "Brumlet - PAUSED - saved  [ ] Scroll Lock  [ ] Num Lock  [*] Caps Lock";
    EXPECT_EQ(shownTitle, withNote);
    titleExpireNote(title, 13999, retitle);
    EXPECT_EQ(shownTitle, withNote);
    EXPECT_EQ(title.parts.note, "saved");
    titleExpireNote(title, 14000, retitle);
    EXPECT_EQ(shownTitle, "Brumlet - PAUSED  [ ] Scroll Lock  [ ] Num Lock  [*] Caps Lock");
}

// The machine's clock stands during each pause and goes on from where it stood, the time of
// both pauses taken off; a second start or end of the same pause changes nothing.
TEST(WindowParts, TheClockLeavesOutEveryPause) {
    PauseClock c;
    EXPECT_EQ(pauseClockNow(c, 100), 100u);
    pauseClockSet(c, true, 100);
    pauseClockSet(c, true, 150);
    EXPECT_EQ(pauseClockNow(c, 400), 100u);
    pauseClockSet(c, false, 400);
    pauseClockSet(c, false, 450);
    EXPECT_EQ(pauseClockNow(c, 500), 200u);
    pauseClockSet(c, true, 600);
    EXPECT_EQ(pauseClockNow(c, 900), 300u);
    pauseClockSet(c, false, 1000);
    EXPECT_EQ(pauseClockNow(c, 1000), 300u);
    EXPECT_EQ(pauseClockNow(c, 1050), 350u);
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
