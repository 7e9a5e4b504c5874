// The outline collision test: how many edges of an image's outline a probe segment crosses.
// Callers read the parity; an odd count means one end of the probe lies inside the outline.
#include "game/collision.h"

#include <algorithm>

#include "graphics/images.h"

namespace {

// Set when a crossing point falls exactly on an edge's end; the pass then gives up and the
// probe is turned, since a vertex would be counted for both edges that meet there.
bool vertexHit = false;
uint16_t laps = 0;

// An outline holds 26 points once it is closed; a count beyond that is not trusted.
constexpr int kMaxOutlinePoints = 26;

}  // namespace

bool segmentsCross(int32_t px1, int32_t py1, int32_t px2, int32_t py2, int32_t qx1, int32_t qy1,
                   int32_t qx2, int32_t qy2) {
    // The products are taken in 64 bits; for the coordinates the game produces they agree
    // with 32-bit arithmetic, and far-out probes cannot overflow.
    const int64_t a1 = int64_t(py2) - py1, b1 = int64_t(px2) - px1;
    const int64_t k1 = int64_t(py1) * b1 - int64_t(px1) * a1;
    const int64_t a2 = int64_t(qy2) - qy1, b2 = int64_t(qx2) - qx1;
    const int64_t k2 = int64_t(qy1) * b2 - int64_t(qx1) * a2;
    const int64_t det = a1 * b2 - a2 * b1;
    int64_t x = 0, y = 0;
    if (det != 0) {
        // Division rounds toward zero.
        x = (k2 * b1 - k1 * b2) / det;
        y = (a1 * k2 - a2 * k1) / det;
    }
    if ((x == qx1 && y == qy1) || (x == qx2 && y == qy2)) vertexHit = true;
    if (det == 0) return false;
    return std::min(px1, px2) <= x && x <= std::max(px1, px2) && std::min(py1, py2) <= y &&
           y <= std::max(py1, py2) && std::min(qx1, qx2) <= x && x <= std::max(qx1, qx2) &&
           std::min(qy1, qy2) <= y && y <= std::max(qy1, qy2);
}

uint16_t orderedOutlineCrossings(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox,
                                 int32_t oy, uint16_t image) {
    // The image's box [ox, ox + w] x [oy, oy + h], edges included, must meet the probe's
    // rectangle; the two tests that need no image size have been made.
    if (ox + int32_t(imageWidth(image)) < x1 || oy + int32_t(imageHeight(image)) < y1) return 0;
    const ImageRecord* rec = imageRecord(image);
    if (!rec) return 0;
    const int n = std::min<int>(rec->pointCount, kMaxOutlinePoints);
    laps = 0;
    uint16_t total = 0;
    for (;;) {
        vertexHit = false;
        total = 0;
        // Edges from vertex 0 to vertex n - 2; the closing edge (n - 2 to n - 1) is not
        // tested.
        for (int k = 0; k + 2 < n && !vertexHit; ++k) {
            const int32_t ax = ox + rec->outline[2 * k], ay = oy + rec->outline[2 * k + 1];
            const int32_t bx = ox + rec->outline[2 * k + 2], by = oy + rec->outline[2 * k + 3];
            if (segmentsCross(x1, y1, x2, y2, ax, ay, bx, by)) ++total;
        }
        if (!vertexHit) break;
        // The far end travels around the origin on a widening diamond; the near end stays.
        if (x2 > 0 && y2 >= 0) {
            x2 -= 500;
            y2 += 500;
        } else if (x2 <= 0 && y2 >= 0) {
            x2 -= 500;
            y2 -= 500;
        } else if (x2 <= 0 && y2 <= 0) {
            x2 += 500;
            y2 -= 500;
        } else {
            x2 += 500;
            y2 += 500;
            ++laps;
        }
        if (laps >= 8) return 0;
    }
    return total;
}

bool imageHasOutline(uint16_t image) {
    const ImageRecord* rec = imageRecord(image);
    return rec && (rec->flags & kHasOutline) && rec->pointCount > 2;
}
