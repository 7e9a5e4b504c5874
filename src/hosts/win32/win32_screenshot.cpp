// Screenshots of the displayed frame into the user's Pictures folder.
#include "hosts/win32/win32_screenshot.h"

#include <windows.h>

#include <string>
#include <vector>

#include "hosts/common/png_writer.h"
#include "hosts/common/screen_window.h"
#include "hosts/win32/win32_window.h"
#include "machine/machine.h"
#include "machine/os.h"

namespace {

bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void takeScreenshot() {
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth || win32Window() == nullptr) return;
    std::vector<uint32_t> frame(size_t(kScreenWidth) * size_t(lines));
    displayRender(frame.data());
    const std::string folder = machineOs().userPicturesFolder();
    if (folder.empty()) {
        showNote("cannot find the Pictures folder");
        return;
    }
    const std::string name = freshScreenshotName(folder, exists);
    const ScreenRect vp = pictureRect();
    const std::string native = name + ".png";
    const std::string windowed =
        name + "-" + std::to_string(vp.w) + "x" + std::to_string(vp.h) + ".png";
    const bool saved = writePng(native, frame.data(), kScreenWidth, lines) &&
                       writePng(windowed, scaledFrame(frame, lines, vp.w, vp.h).data(), vp.w, vp.h);
    showNote(saved ? "screenshot " + native : "cannot save a screenshot in " + folder);
}
