// The SDL host's presentation: the displayed frame converted at a retrace where the
// display changed, and shown in the window through a GPU's texture or scaled by the host
// into the window's own surface, only the band of lines that changed.
#include "hosts/sdl/host_sdl_present.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "hosts/common/screen_window.h"
#include "hosts/sdl/host_sdl_window.h"
#include "machine/machine.h"

namespace {

SDL_Texture* texture = nullptr;
int textureHeight = 0;
bool mustPresent = true;  // the window needs drawing whatever the frame
// The machine's display change count when the shown lines were last looked at: while it
// stays there, the frame is the same and need not be looked at again.
uint64_t presentedChange = 0;
bool presentedChangeKnown = false;
// What the window shows, as the machine made it: the bytes of each displayed line and the
// DAC. A line whose bytes and DAC are the same shows the same pixels and is left alone.
ShownScreen shownScreen;
std::vector<uint8_t> changedLines;  // per line: it changed at this retrace
// The frame as pixels, for the texture and for surfaces that are not XRGB or not a whole
// multiple of the screen; stale while the window is drawn straight from the machine.
std::vector<uint32_t> presentedFrame;
bool frameStale = true;
std::vector<uint8_t> surfaceFrame;  // the frame in the surface's pixel format, when not XRGB
std::vector<int> surfaceColumns;    // the screen column shown at each picture column
std::vector<SDL_Rect> bands;        // the window's rectangles sent at this retrace
std::vector<uint32_t> runPixels;    // a run of changed lines as pixels, on its way to the window
// Paused, the window shows the frame darkened, from presentedFrame as it stands.
bool dimmed = false;

void destroyTexture() {
    if (texture != nullptr && !displayGone()) SDL_DestroyTexture(texture);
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

// A screen line of 320 pixels widened k times: pixel x becomes the pixels kx .. kx + k - 1
// of each of `rows` rows from `row` on, `pitch` pixels apart. Every byte is stored once,
// straight from registers (the window's rows are not read back), four screen pixels at a
// time for the scales of the common desktops.
template <int K>
void widenLine(const uint32_t* src, uint32_t* row, size_t pitch, int rows) {
#if defined(__SSE2__)
    if constexpr (K >= 2 && K <= 4) {
        for (int x = 0; x < kScreenWidth; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            __m128i out[K];
            if constexpr (K == 2) {
                out[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 0, 0));
                out[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 2, 2));
            } else if constexpr (K == 3) {
                out[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0));
                out[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1));
                out[2] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
            } else {
                out[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0));
                out[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1));
                out[2] = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2));
                out[3] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
            }
            for (int r = 0; r < rows; ++r) {
                auto* d = reinterpret_cast<__m128i*>(row + r * pitch + size_t(K) * x);
                for (int j = 0; j < K; ++j) _mm_storeu_si128(d + j, out[j]);
            }
        }
        return;
    }
#endif
    for (int r = 0; r < rows; ++r, row += pitch)
        for (int x = 0; x < kScreenWidth; ++x)
            for (int j = 0; j < K; ++j) row[K * x + j] = src[x];
}

void widenLine(const uint32_t* src, uint32_t* row, size_t pitch, int k, int rows) {
    switch (k) {
    case 1: widenLine<1>(src, row, pitch, rows); return;
    case 2: widenLine<2>(src, row, pitch, rows); return;
    case 3: widenLine<3>(src, row, pitch, rows); return;
    case 4: widenLine<4>(src, row, pitch, rows); return;
    case 5: widenLine<5>(src, row, pitch, rows); return;
    default: widenLine<6>(src, row, pitch, rows); return;
    }
}

template <int B>
void widenRowColumns(const uint8_t* src, uint8_t* dst, int width) {
    const int* column = surfaceColumns.data();
    for (int x = 0; x < width; ++x, dst += B) std::memcpy(dst, src + column[x] * B, B);
}

void widenRow(const uint8_t* src, uint8_t* dst, int width, int bytes) {
    if (bytes == 4 && width % kScreenWidth == 0 && width <= 6 * kScreenWidth) {
        widenLine(reinterpret_cast<const uint32_t*>(src), reinterpret_cast<uint32_t*>(dst), 0,
                  width / kScreenWidth, 1);
        return;
    }
    switch (bytes) {
    case 1: widenRowColumns<1>(src, dst, width); break;
    case 2: widenRowColumns<2>(src, dst, width); break;
    case 3: widenRowColumns<3>(src, dst, width); break;
    default: widenRowColumns<4>(src, dst, width); break;
    }
}

// Where the picture goes in a surface: in the part of it the window shows, which may be
// less than SDL's surface when no window manager answered a change of fullscreen.
SDL_Rect pictureRect(const SDL_Surface* s) {
    const DrawableSize d = drawable();
    return viewport(std::min(s->w, d.w), std::min(s->h, d.h));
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

// The changed lines converted into presentedFrame (all of them while it is stale).
void updateFrame(int lines) {
    if (frameStale || presentedFrame.size() != size_t(kScreenWidth) * lines) {
        presentedFrame.resize(size_t(kScreenWidth) * lines);
        displayRender(presentedFrame.data());
        frameStale = false;
        return;
    }
    for (const LineRun& r : changedRuns(changedLines))
        displayRenderLines(r.first, r.count,
                           presentedFrame.data() + size_t(r.first) * kScreenWidth, kScreenWidth);
}

// The common window: an XRGB surface that holds the picture at k times the screen in both
// directions. Each run of changed lines is converted and written widened into its k rows
// of the window in one pass, and only the changed bands are sent.
// False (nothing done) for any other surface.
bool presentScaled(int lines) {
    SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
    if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
    if (s->format->format != SDL_PIXELFORMAT_RGB888 &&
        s->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    const SDL_Rect vp = pictureRect(s);
    const int k = vp.w / kScreenWidth;
    if (k < 1 || k > 6 || vp.w != k * kScreenWidth || vp.h != k * lines || vp.x + vp.w > s->w ||
        vp.y + vp.h > s->h || s->pitch % 4 != 0)
        return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    const bool whole = mustPresent;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    const size_t pitch = size_t(s->pitch) / 4;
    auto* top = static_cast<uint32_t*>(s->pixels) + size_t(vp.y) * pitch + size_t(vp.x);
    bands.clear();
    for (const LineRun& r : changedRuns(changedLines)) {
        const int first = r.first, count = r.count;
        runPixels.resize(size_t(count) * kScreenWidth);
        displayRenderLines(first, count, runPixels.data(), kScreenWidth);
        uint32_t* row = top + size_t(first) * k * pitch;
        for (int i = 0; i < count; ++i, row += k * pitch)
            widenLine(runPixels.data() + size_t(i) * kScreenWidth, row, pitch, k, k);
        bands.push_back(SDL_Rect{vp.x, vp.y + first * k, vp.w, count * k});
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    frameStale = true;
    const int shown =
        whole ? SDL_UpdateWindowSurface(sdlWindow())
              : SDL_UpdateWindowSurfaceRects(sdlWindow(), bands.data(), int(bands.size()));
    return shown == 0;
}

// Draws the lines first..last of the frame into the window's surface, scaled into the
// picture's rectangle; the letterbox is cleared only when the whole window is drawn. False
// when nothing was shown.
bool presentToSurface(int lines, int first, int last) {
    SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
    if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
    const SDL_Rect vp = pictureRect(s);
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

// Shows the frame, of which the lines marked in changedLines changed since it was last shown
// (every line when the window must be drawn whole). Darkened, presentedFrame is shown as it
// stands rather than the machine's lines.
void present(int lines) {
    if (sdlRenderer() == nullptr) {
        // A surface that could not be had (the window is changing size) is drawn whole
        // at the next retrace.
        if (!dimmed && presentScaled(lines)) {
            mustPresent = false;
        } else {
            int first = 0, last = lines - 1;
            while (first < last && !changedLines[size_t(first)]) ++first;
            while (last > first && !changedLines[size_t(last)]) --last;
            if (!dimmed) updateFrame(lines);
            mustPresent =
                !presentToSurface(lines, mustPresent ? 0 : first, mustPresent ? lines - 1 : last);
        }
        noteServerTalk();
        return;
    }
    if (!ensureTexture(lines)) return;
    if (!dimmed) updateFrame(lines);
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
    // While the display has not changed, neither has its frame: nothing to look at.
    const uint64_t change = displayChangeCount();
    if (!mustPresent && presentedChangeKnown && change == presentedChange) return;
    presentedChange = change;
    presentedChangeKnown = true;
    if (dimmed) {
        // A retrace that was already due when the pause began still runs, and may show
        // another page: the darkened picture is made again from what the display shows.
        mustPresent = true;
        presentPausedFrame();
        return;
    }
    // The lines whose bytes changed; all of them with a new DAC, height or window. An
    // unchanged picture costs nothing more: the window keeps what it shows.
    if (takeChangedLines(shownScreen, mustPresent, changedLines)) present(lines);
}

void presentWhole() { mustPresent = true; }

void presentDimmed(bool on) {
    dimmed = on;
    frameStale = true;  // darkened or not, the frame is converted afresh when the pause ends
    mustPresent = true;
    presentPausedFrame();
}

void presentPausedFrame() {
    const int lines = displayHeight();
    if (!dimmed || !mustPresent || sdlWindow() == nullptr || lines <= 0 ||
        displayWidth() != kScreenWidth)
        return;
    // Half of each colour channel: the picture stays readable behind the pause.
    presentedFrame.resize(size_t(kScreenWidth) * lines);
    displayRender(presentedFrame.data());
    for (uint32_t& p : presentedFrame) p = (p >> 1) & 0x7F7F7F;
    changedLines.assign(size_t(lines), 1);
    present(lines);
}

void presentDeviceReset() {
    destroyTexture();
    mustPresent = true;
}

void presentForget() {
    destroyTexture();
    dimmed = false;
    presentedFrame.clear();
    frameStale = true;
    shownScreen = ShownScreen{};
    presentedChangeKnown = false;
}
