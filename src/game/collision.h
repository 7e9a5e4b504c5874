// The outline collision test.
#pragma once

#include <cstdint>
#include <utility>

// outlineCrossings for a probe whose corners are in order (x1 <= x2, y1 <= y2) and an image
// whose top-left corner is not beyond its bottom-right one (ox <= x2, oy <= y2).
uint16_t orderedOutlineCrossings(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox,
                                 int32_t oy, uint16_t image);

// The world update asks this for every placed object and every probe of the hero, and the
// probe's bottom-right corner alone rules out most of the level's objects: that part is
// worked out where it is asked.
inline uint16_t outlineCrossings(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox,
                                 int32_t oy, uint16_t image) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (ox > x2 || oy > y2) return 0;
    return orderedOutlineCrossings(x1, y1, x2, y2, ox, oy, image);
}
bool segmentsCross(int32_t px1, int32_t py1, int32_t px2, int32_t py2, int32_t qx1, int32_t qy1,
                   int32_t qx2, int32_t qy2);
bool imageHasOutline(uint16_t image);

// An odd count of outlineCrossings: the probe touches the image placed at (ox, oy).
inline bool probeTouches(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox, int32_t oy,
                         uint16_t image) {
    return (outlineCrossings(x1, y1, x2, y2, ox, oy, image) & 1) != 0;
}
