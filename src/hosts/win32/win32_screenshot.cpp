// Screenshots of the displayed frame into the user's Pictures folder.
#include "hosts/win32/win32_screenshot.h"

#include <windows.h>

#include <string>
#include <vector>

#include "hosts/common/screen_window.h"
#include "hosts/common/screenshot.h"
#include "hosts/win32/win32_window.h"
#include "machine/machine.h"
#include "machine/os.h"

namespace {

// Any path whose attributes can be read counts as taken, a folder included; a failed query for
// whatever reason counts as free.
bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void takeScreenshot() {
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth || win32Window() == nullptr) return;
    // Rendered afresh rather than taken from the presenter's frame, so a shot during the pause is
    // not darkened; 240 lines need 320 x 240 = 76800 pixels.
    std::vector<uint32_t> frame(size_t(kScreenWidth) * size_t(lines));
    displayRender(frame.data());
    const std::string folder = machineOs().userPicturesFolder();
    if (folder.empty()) {
        showNote("cannot find the Pictures folder");
        return;
    }
    const ScreenRect vp = pictureRect();
    showNote(saveScreenshot(folder, frame, lines, vp.w, vp.h, exists));
}
