/*
 * Writes one frame twice under a single fresh name, first in its own size; the scaled copy is
 * tried only when that succeeds.
 */
#include "hosts/common/screenshot.h"

#include "hosts/common/png_writer.h"
#include "hosts/common/screen_window.h"

namespace {
constexpr int kScreenWidth = 320;  // the pixels of a line
}  // namespace

std::string saveScreenshot(const std::string& folder, const std::vector<uint32_t>& frame, int lines,
                           int w, int h, const std::function<bool(const std::string&)>& exists) {
    const std::string name = freshScreenshotName(folder, exists);
    const std::string native = name + ".png";
    // With w 960 and h 720 the second file's name ends in -960x720.png.
    const std::string windowed = name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    const bool saved = writePng(native, frame.data(), kScreenWidth, lines) &&
                       writePng(windowed, scaledFrame(frame, lines, w, h).data(), w, h);
    return saved ? "screenshot " + native : "cannot save a screenshot in " + folder;
}
