// The SDL host's presentation: the displayed frame converted at a retrace where the
// display changed, and shown in the window through a GPU's texture or scaled by the host
// into the window's own surface, only the band of lines that changed.
#include "platform/host_sdl_present.h"

#include <cstring>
#include <vector>

#include "platform/host_sdl_window.h"
#include "platform/machine.h"

namespace {

SDL_Texture* texture = nullptr;
int textureHeight = 0;
std::vector<uint32_t> renderedFrame;   // the displayed page converted at this retrace
std::vector<uint32_t> presentedFrame;  // what the window shows now
bool mustPresent = true;               // the window needs drawing whatever the frame
// The machine's display change count when presentedFrame was last converted: while it
// stays there, the frame is the same and need not be converted or compared again.
uint64_t presentedChange = 0;
bool presentedChangeKnown = false;
std::vector<uint8_t> surfaceFrame;  // the frame in the surface's pixel format, when not XRGB
std::vector<int> surfaceColumns;    // the screen column shown at each picture column

void destroyTexture() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
    textureHeight = 0;
}

bool ensureTexture(int height) {
    if (texture != nullptr && textureHeight == height) return true;
    destroyTexture();
    texture = SDL_CreateTexture(sdlRenderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, height);
    if (texture == nullptr) return false;
    textureHeight = height;
    return true;
}

// One screen row widened to the picture's width: each pixel k times over when the picture
// is a whole multiple of the screen, else through the column table.
template <int K>
void widenRow32(const uint32_t* src, uint32_t* dst) {
    for (int x = 0; x < kScreenWidth; ++x, dst += K) {
        const uint32_t v = src[x];
        for (int j = 0; j < K; ++j) dst[j] = v;
    }
}

template <int B>
void widenRowColumns(const uint8_t* src, uint8_t* dst, int width) {
    const int* column = surfaceColumns.data();
    for (int x = 0; x < width; ++x, dst += B) std::memcpy(dst, src + column[x] * B, B);
}

void widenRow(const uint8_t* src, uint8_t* dst, int width, int bytes) {
    if (bytes == 4 && width % kScreenWidth == 0) {
        const auto* s = reinterpret_cast<const uint32_t*>(src);
        auto* d = reinterpret_cast<uint32_t*>(dst);
        switch (width / kScreenWidth) {
        case 1: std::memcpy(d, s, kScreenWidth * 4); return;
        case 2: widenRow32<2>(s, d); return;
        case 3: widenRow32<3>(s, d); return;
        case 4: widenRow32<4>(s, d); return;
        case 5: widenRow32<5>(s, d); return;
        case 6: widenRow32<6>(s, d); return;
        default: break;
        }
    }
    switch (bytes) {
    case 1: widenRowColumns<1>(src, dst, width); break;
    case 2: widenRowColumns<2>(src, dst, width); break;
    case 3: widenRowColumns<3>(src, dst, width); break;
    default: widenRowColumns<4>(src, dst, width); break;
    }
}

// The frame in the surface's pixel format, kScreenWidth * bytes to a row; null when the
// format cannot be had.
const uint8_t* frameInFormat(const SDL_PixelFormat* f, int lines) {
    const auto* frame = reinterpret_cast<const uint8_t*>(presentedFrame.data());
    if (f->format == SDL_PIXELFORMAT_RGB888 || f->format == SDL_PIXELFORMAT_ARGB8888) return frame;
    const int bytes = f->BytesPerPixel;
    surfaceFrame.resize(size_t(kScreenWidth) * lines * bytes);
    if (SDL_ISPIXELFORMAT_INDEXED(f->format)) {
        // A palette of the window system's: each colour's nearest entry, looked up once
        // per run of equal pixels.
        if (bytes != 1) return nullptr;
        uint32_t last = ~0u;
        uint8_t index = 0;
        for (size_t i = 0; i < presentedFrame.size(); ++i) {
            const uint32_t v = presentedFrame[i];
            if (v != last) {
                index = uint8_t(SDL_MapRGB(f, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)));
                last = v;
            }
            surfaceFrame[i] = index;
        }
        return surfaceFrame.data();
    }
    if (SDL_ConvertPixels(kScreenWidth, lines, SDL_PIXELFORMAT_RGB888, frame, kScreenWidth * 4,
                          f->format, surfaceFrame.data(), kScreenWidth * bytes) != 0)
        return nullptr;
    return surfaceFrame.data();
}

// Draws the lines first..last of the frame into the window's surface, scaled into the
// picture's rectangle; the letterbox is cleared only when the whole window is drawn. False
// when nothing was shown.
bool presentToSurface(int lines, int first, int last) {
    SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
    if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
    const SDL_Rect vp = viewport(s->w, s->h);
    const int bytes = s->format->BytesPerPixel;
    if (bytes < 1 || bytes > 4 || vp.x + vp.w > s->w || vp.y + vp.h > s->h) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    const uint8_t* frame = frameInFormat(s->format, lines);
    if (frame == nullptr) {
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        return false;
    }
    const bool whole = mustPresent;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (vp.w % kScreenWidth != 0 || bytes != 4) {
        surfaceColumns.resize(size_t(vp.w));
        for (int x = 0; x < vp.w; ++x)
            surfaceColumns[size_t(x)] =
                int((int64_t(2 * x + 1) * kScreenWidth) / (2 * int64_t(vp.w)));
    }
    // Each picture row shows the screen row under its centre; a row that shows the same
    // screen row as the one above is a copy of it.
    auto* pixels = static_cast<uint8_t*>(s->pixels);
    const size_t rowBytes = size_t(vp.w) * bytes;
    const uint8_t* previous = nullptr;
    int previousLine = -1;
    SDL_Rect band{vp.x, vp.y, vp.w, 0};
    for (int y = 0; y < vp.h; ++y) {
        const int line = int((int64_t(2 * y + 1) * lines) / (2 * int64_t(vp.h)));
        if (line < first) continue;
        if (line > last) break;
        if (band.h == 0) band.y = vp.y + y;
        band.h = vp.y + y + 1 - band.y;
        uint8_t* row = pixels + size_t(vp.y + y) * s->pitch + size_t(vp.x) * bytes;
        if (line == previousLine) {
            std::memcpy(row, previous, rowBytes);
        } else {
            widenRow(frame + size_t(line) * kScreenWidth * bytes, row, vp.w, bytes);
            previous = row;
            previousLine = line;
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (!whole && band.h == 0) return true;
    const int shown = whole ? SDL_UpdateWindowSurface(sdlWindow())
                            : SDL_UpdateWindowSurfaceRects(sdlWindow(), &band, 1);
    return shown == 0;
}

// Shows the presented frame, of which the lines first..last changed since it was last shown
// (every line when the window must be drawn whole).
void present(int first, int last) {
    const int lines = int(presentedFrame.size() / kScreenWidth);
    if (lines == 0) return;
    if (sdlRenderer() == nullptr) {
        // A surface that could not be had (the window is changing size) is drawn whole
        // at the next retrace.
        mustPresent =
            !presentToSurface(lines, mustPresent ? 0 : first, mustPresent ? lines - 1 : last);
        noteServerTalk();
        return;
    }
    if (!ensureTexture(lines)) return;
    SDL_UpdateTexture(texture, nullptr, presentedFrame.data(), kScreenWidth * 4);
    const DrawableSize d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    SDL_Renderer* renderer = sdlRenderer();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &vp);
    SDL_RenderPresent(renderer);
    noteServerTalk();
    mustPresent = false;
}

}  // namespace

void presentRetrace() {
    if (sdlWindow() == nullptr) return;
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth) return;
    // While the display has not changed, neither has its frame: nothing to convert.
    const uint64_t change = displayChangeCount();
    if (!mustPresent && presentedChangeKnown && change == presentedChange) return;
    renderedFrame.resize(size_t(kScreenWidth) * lines);
    displayRender(renderedFrame.data());
    presentedChange = change;
    presentedChangeKnown = true;
    // An unchanged picture costs nothing more: the window keeps what it shows. Of a
    // changed one, only the band of lines from the first to the last changed one is drawn.
    int first = 0, last = lines - 1;
    if (!mustPresent && renderedFrame.size() == presentedFrame.size()) {
        const size_t rowBytes = kScreenWidth * sizeof(uint32_t);
        auto same = [&](int line) {
            const size_t at = size_t(line) * kScreenWidth;
            return std::memcmp(&renderedFrame[at], &presentedFrame[at], rowBytes) == 0;
        };
        while (first < lines && same(first)) ++first;
        if (first == lines) return;
        while (last > first && same(last)) --last;
    }
    presentedFrame.swap(renderedFrame);
    present(first, last);
}

void presentWhole() { mustPresent = true; }

void presentDeviceReset() {
    destroyTexture();
    mustPresent = true;
}

void presentForget() {
    destroyTexture();
    presentedFrame.clear();
    renderedFrame.clear();
    presentedChangeKnown = false;
}
