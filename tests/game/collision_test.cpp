// The outline collision test: crossings of a probe with an image's outline edges.
#include "game/collision.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

class CollisionTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        KvtFile f;
        // A box whose outline is stored open: after loading, its left side is the closing
        // edge, which the test leaves out.
        KvtImage open = rectImage("OPEN", 20, 20, false);
        open.hasOutline = true;
        open.outline = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
        KvtImage two = rectImage("TWO", 20, 20, false);
        two.hasOutline = true;
        two.outline = {{0, 0}, {20, 20}};
        f.images = {open, two};
        ASSERT_TRUE(writeKvt(path("extra.kvt"), f));
        ASSERT_EQ(loadImageFile("extra.kvt"), 0);
    }
    static constexpr uint16_t kOpen = kImgFixtureCount, kTwo = kImgFixtureCount + 1;
};

// The box image (20 x 20, fully closed outline) placed at (100, 100).
uint16_t boxCount(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return outlineCrossings(x1, y1, x2, y2, 100, 100, kImgBox);
}

TEST_F(CollisionTest, CountsCrossedEdgesOfTheBox) {
    struct Case {
        int32_t x1, y1, x2, y2;
        uint16_t count;
    } cases[] = {
        {105, 106, 110, 109, 0},  // wholly inside: no touch
        {95, 105, 105, 112, 1},   // one end inside, across the left side
        {105, 112, 95, 105, 1},   // the same with the corners given the other way round
        {95, 103, 125, 115, 2},   // through the box: in and out again
        {90, 110, 105, 110, 1},   // horizontal, across the left side
        {115, 110, 130, 110, 1},  // horizontal, across the right side
        {110, 90, 110, 105, 1},   // vertical, across the top
        {110, 105, 110, 125, 1},  // vertical, across the bottom
        {110, 90, 110, 130, 2},   // vertical, right through
        {130, 130, 140, 140, 0},  // outside the box
        {0, 0, 99, 99, 0},        // the rectangles do not meet
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxCount(c.x1, c.y1, c.x2, c.y2), c.count)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

TEST_F(CollisionTest, BoxRejectIncludesTheEdges) {
    // A probe ending on the box's left side is not rejected, and the crossing point at its
    // end counts; one pixel shorter it misses the box and is rejected.
    EXPECT_EQ(boxCount(80, 110, 100, 110), 1u);
    EXPECT_EQ(boxCount(80, 110, 99, 110), 0u);
    // An image number past the loaded ones: nothing.
    EXPECT_EQ(outlineCrossings(90, 110, 105, 110, 100, 100, 400), 0u);
}

TEST_F(CollisionTest, ClosingEdgeIsNotTested) {
    // Across the left side of the open box: that side closes the outline.
    EXPECT_EQ(outlineCrossings(95, 105, 105, 112, 100, 100, kOpen), 0u);
    // Across its top: tested.
    EXPECT_EQ(outlineCrossings(110, 90, 110, 105, 100, 100, kOpen), 1u);
}

TEST_F(CollisionTest, TwoPointsOrFewerNeverTouch) {
    EXPECT_EQ(outlineCrossings(100, 100, 120, 120, 100, 100, kTwo), 0u);
    EXPECT_EQ(outlineCrossings(95, 105, 125, 115, 100, 100, kImgBlank), 0u);
    EXPECT_FALSE(imageHasOutline(kTwo));
    EXPECT_FALSE(imageHasOutline(kImgBlank));
    EXPECT_TRUE(imageHasOutline(kImgBox));
    EXPECT_TRUE(imageHasOutline(kOpen));
    EXPECT_FALSE(imageHasOutline(400));
}

TEST_F(CollisionTest, VertexHitRetriesWithTheFarEndMoved) {
    // The probe's line runs through the corner (100, 100) of the top edge, so the pass is
    // dropped; the far end swings round the origin, first to (-370, 630), which meets the
    // bottom edge's line at x = 100.8, truncated onto the corner (100, 120); then to
    // (-870, 130), which crosses the left side once. One end is inside: 1.
    EXPECT_EQ(boxCount(110, 110, 130, 130), 1u);
}

TEST_F(CollisionTest, DivisionLandingOnAVertexAlsoRetries) {
    // This probe crosses the top edge at x = 100.5, which the division truncates onto the
    // corner (100, 100): the retry points it away from the box, and the count is 0.
    EXPECT_EQ(boxCount(99, 97, 103, 105), 0u);
    // Two pixels to the right the crossing is at 102.5, no vertex, and its far end is inside.
    EXPECT_EQ(boxCount(101, 97, 105, 105), 1u);
}

TEST_F(CollisionTest, GivesUpAfterEightLaps) {
    // The near end sits on the corner (120, 120): every turned probe still passes through
    // it, every pass hits a vertex, and after eight laps the test gives up with 0.
    EXPECT_EQ(boxCount(120, 120, 130, 130), 0u);
}

TEST(SegmentsCross, BoundsIncludedParallelNever) {
    EXPECT_TRUE(segmentsCross(0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_TRUE(segmentsCross(0, 5, 10, 5, 10, 0, 10, 10));  // meets at the probe's end
    EXPECT_FALSE(segmentsCross(0, 5, 9, 5, 10, 0, 10, 10));
    EXPECT_FALSE(segmentsCross(0, 0, 10, 10, 0, 1, 10, 11));    // parallel
    EXPECT_FALSE(segmentsCross(0, 0, 10, 10, 5, 5, 20, 20));    // collinear
    EXPECT_FALSE(segmentsCross(0, 0, 10, 10, 20, 0, 30, -10));  // lines meet outside both
}

}  // namespace
