// Screenshots of the displayed frame. The window's version is scaled as the window draws
// it: each pixel of the picture's rectangle shows the screen pixel under its centre.
#include "hosts/sdl/host_sdl_screenshot.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "hosts/common/screenshot.h"
#include "hosts/sdl/host_sdl_window.h"
#include "machine/machine.h"
#include "machine/os.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The folder, made with its parents when missing.
bool makeFolder(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (!exists(part) && mkdir(part.c_str(), 0755) != 0) return false;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void takeScreenshot() {
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth || sdlWindow() == nullptr) return;
    std::vector<uint32_t> frame(size_t(kScreenWidth) * size_t(lines));
    displayRender(frame.data());
    const std::string folder = machineOs().userPicturesFolder();
    if (!makeFolder(folder)) {
        showNote("cannot save a screenshot in " + folder);
        return;
    }
    const DrawableSize d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    showNote(saveScreenshot(folder, frame, lines, vp.w, vp.h, exists));
}
