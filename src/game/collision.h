// The outline collision test.
#pragma once

#include <cstdint>

uint16_t outlineCrossings(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox, int32_t oy,
                          uint16_t image);
bool segmentsCross(int32_t px1, int32_t py1, int32_t px2, int32_t py2, int32_t qx1, int32_t qy1,
                   int32_t qx2, int32_t qy2);
bool imageHasOutline(uint16_t image);

// An odd count of outlineCrossings: the probe touches the image placed at (ox, oy).
bool probeTouches(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox, int32_t oy,
                  uint16_t image);
