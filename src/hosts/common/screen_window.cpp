// The picture's place and the pointer, shared by the hosts that show the screen in a
// window.
#include "hosts/common/screen_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "machine/machine.h"
#include "product.h"

namespace {

constexpr int kScreenWidth = 320;
// The picture is shown 4:3 in both modes, as a VGA monitor shows 200 and 240 lines alike.
constexpr int kAspectW = 4, kAspectH = 3;

}  // namespace

ScreenRect screenViewport(int w, int h, int leastWhole) {
    const int baseW = kScreenWidth, baseH = kScreenWidth * kAspectH / kAspectW;
    int vw, vh;
    const int k = std::min(w / baseW, h / baseH);
    if (k >= 1 && baseW * k >= leastWhole) {
        vw = baseW * k;
        vh = baseH * k;
    } else if (int64_t(w) * kAspectH <= int64_t(h) * kAspectW) {
        vw = w;
        vh = w * kAspectH / kAspectW;
    } else {
        vh = h;
        vw = h * kAspectW / kAspectH;
    }
    vw = std::max(vw, 1);
    vh = std::max(vh, 1);
    return ScreenRect{(w - vw) / 2, (h - vh) / 2, vw, vh};
}

void drawableToScreen(const ScreenRect& vp, double px, double py, int lines, int& sx, int& sy) {
    sx = std::clamp(int(std::floor((px - vp.x) * kScreenWidth / vp.w)), 0, kScreenWidth - 1);
    sy = std::clamp(int(std::floor((py - vp.y) * lines / vp.h)), 0, lines - 1);
}

std::vector<uint32_t> scaledFrame(const std::vector<uint32_t>& frame, int lines, int w, int h) {
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const int line = int((int64_t(2 * y + 1) * lines) / (2 * int64_t(h)));
        for (int x = 0; x < w; ++x) {
            const int column = int((int64_t(2 * x + 1) * kScreenWidth) / (2 * int64_t(w)));
            out[size_t(y) * size_t(w) + size_t(x)] = frame[size_t(line) * kScreenWidth + column];
        }
    }
    return out;
}

std::string freshScreenshotName(const std::string& folder,
                                const std::function<bool(const std::string&)>& exists) {
    // The standard library's local time (the program has one thread): every system has it.
    const time_t t = std::time(nullptr);
    const std::tm local = *std::localtime(&t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::string base = folder + "/" + kProductName + "-" + stamp;
    std::string name = base;
    for (int n = 2; exists(name + ".png"); ++n) name = base + "-" + std::to_string(n);
    return name;
}

std::string windowTitleText(const WindowTitle& t) {
    auto led = [](bool on, const char* name) {
        return std::string(on ? "  [*] " : "  [ ] ") + name;
    };
    std::string title = kProductTitle;
    if (t.paused) title += " - PAUSED";
    if (!t.note.empty()) title += " - " + t.note;
    return title + led(t.leds & 1, "Scroll Lock") + led(t.leds & 2, "Num Lock") +
           led(t.leds & 4, "Caps Lock");
}

void titleShowLeds(TitleState& t, uint8_t leds, void (*retitle)()) {
    t.parts.leds = leds & 7;
    retitle();
}

void titleShowPaused(TitleState& t, bool paused, void (*retitle)()) {
    t.parts.paused = paused;
    retitle();
}

void titleShowNote(TitleState& t, const std::string& text, uint64_t nowMs, void (*retitle)()) {
    t.parts.note = text;
    t.noteUntil = nowMs + kNoteMs;
    retitle();
}

void titleExpireNote(TitleState& t, uint64_t nowMs, void (*retitle)()) {
    if (t.parts.note.empty() || nowMs < t.noteUntil) return;
    t.parts.note.clear();
    retitle();
}

bool takeChangedLines(ShownScreen& shown, bool whole, std::vector<uint8_t>& changed) {
    const int lines = displayHeight();
    const bool all = whole || lines != shown.lines ||
                     std::memcmp(displayDac(), shown.dac, sizeof shown.dac) != 0;
    if (all) {
        shown.lines = lines;
        shown.bytes.resize(size_t(lines) * kScreenWidth);
        std::memcpy(shown.dac, displayDac(), sizeof shown.dac);
    }
    changed.assign(size_t(lines), 0);
    bool any = false;
    uint8_t bytes[kScreenWidth];
    for (int y = 0; y < lines; ++y) {
        displayLineBytes(y, bytes);
        uint8_t* kept = &shown.bytes[size_t(y) * kScreenWidth];
        if (!all && std::memcmp(bytes, kept, sizeof bytes) == 0) continue;
        std::memcpy(kept, bytes, sizeof bytes);
        changed[size_t(y)] = 1;
        any = true;
    }
    return any;
}

std::vector<LineRun> changedRuns(const std::vector<uint8_t>& changed) {
    constexpr int kJoinGap = 4;
    std::vector<LineRun> runs;
    const int lines = int(changed.size());
    for (int y = 0; y < lines;) {
        if (!changed[size_t(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;  // one past the run's last changed line
        for (int gap = 0, at = end; at < lines && gap <= kJoinGap; ++at) {
            if (changed[size_t(at)]) {
                end = at + 1;
                gap = 0;
            } else {
                ++gap;
            }
        }
        runs.push_back({y, end - y});
        y = end;
    }
    return runs;
}

void pointerHooked(ScreenPointer& p, int lines) {
    p.x = kScreenWidth / 2 - 1;
    p.y = lines / 2 - 1;
    p.lines = lines;
    // The program reads motion as the change of the driver's counters since the previous
    // event, and an axis whose previous counter is 0 moves nothing: the counters start at
    // 0, so the first real motion would be lost and the arrow would trail the pointer by
    // it. One mickey on each axis, sent before the arrow is shown, is that lost event.
    if (!p.primed) {
        p.primed = true;
        mouseMotion(1, 1);
    }
}

void pointerMovedTo(ScreenPointer& p, int sx, int sy) {
    // The program's cursor stops one short of its clip limits (column 319 and the last
    // line): motion past them would be lost to it, and the arrow would stay a pixel short
    // of the pointer from then on.
    if (p.lines > 0) {
        sx = std::min(sx, kScreenWidth - 2);
        sy = std::min(sy, p.lines - 2);
    }
    const int dx = sx - p.x, dy = sy - p.y;
    p.x = sx;
    p.y = sy;
    if (dx != 0 || dy != 0) mouseMotion(dx, dy);
}
