// The VGA's inner loops by processor: the plain byte loops that define them, and the same
// work with SSE2 (every x86-64 processor), AVX2 and AVX-512, chosen at start-up.
#include "machine/devices/vga_paths.h"

#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "machine/machine.h"

namespace {

// ---------------------------------------------------------------------------------------
// The plain loops: what every other form must give, byte for byte.
// ---------------------------------------------------------------------------------------
void copyExceptPlain(uint8_t* d, uint32_t dPitch, const uint8_t* s, uint32_t sPitch, uint32_t count,
                     uint32_t rows, uint8_t skip) {
    for (uint32_t r = 0; r < rows; ++r, d += dPitch, s += sPitch)
        for (uint32_t i = 0; i < count; ++i)
            if (s[i] != skip) d[i] = s[i];
}

void renderRowPlain(const RowPalette& pal, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                    const uint8_t* d, uint32_t* out) {
    const uint32_t* rgb = pal.rgb;
    for (int x = 0; x < 80; ++x) {
        out[0] = rgb[a[x]];
        out[1] = rgb[b[x]];
        out[2] = rgb[c[x]];
        out[3] = rgb[d[x]];
        out += 4;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)

// Keeping a destination byte where the source holds the transparent colour gives the same
// result when done twice, so a span is covered by whole vector steps whose last one may
// overlap the one before it: no byte outside the span is read or written, and a sprite row
// of a few bytes costs one or two steps instead of a byte loop. The last step is worked out
// before the others store anything: reading back part of a store still in flight would
// stall the processor for longer than the whole row takes.
template <typename Step, typename Key>
[[gnu::always_inline]] inline void exceptSteps(uint8_t* d, const uint8_t* s, uint32_t n,
                                               const Key& key) {  // n >= width
    constexpr uint32_t w = Step::kWidth;
    const Step last(d + n - w, s + n - w, key);
    for (uint32_t i = 0; i + w < n; i += w) Step(d + i, s + i, key).put(d + i);
    last.put(d + n - w);
}

// ---------------------------------------------------------------------------------------
// SSE2
// ---------------------------------------------------------------------------------------
inline __m128i blendExcept(__m128i v, __m128i old, __m128i key) {
    const __m128i keep = _mm_cmpeq_epi8(v, key);
    return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
}

struct Step16 {
    static constexpr uint32_t kWidth = 16;
    __m128i v;
    Step16(const uint8_t* d, const uint8_t* s, __m128i key)
        : v(blendExcept(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), key)) {}
    void put(uint8_t* d) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }
};

struct Step8 {
    static constexpr uint32_t kWidth = 8;
    __m128i v;
    Step8(const uint8_t* d, const uint8_t* s, __m128i key)
        : v(blendExcept(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), key)) {}
    void put(uint8_t* d) const { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v); }
};

struct Step4 {
    static constexpr uint32_t kWidth = 4;
    int32_t v;
    Step4(const uint8_t* d, const uint8_t* s, __m128i key) {
        int32_t sv, dv;
        std::memcpy(&sv, s, 4);
        std::memcpy(&dv, d, 4);
        v = _mm_cvtsi128_si32(blendExcept(_mm_cvtsi32_si128(sv), _mm_cvtsi32_si128(dv), key));
    }
    void put(uint8_t* d) const { std::memcpy(d, &v, 4); }
};

// A span of fewer than 16 bytes.
inline void exceptShort(uint8_t* d, const uint8_t* s, uint32_t n, uint8_t skip, __m128i key) {
    if (n >= 8) {
        exceptSteps<Step8>(d, s, n, key);
    } else if (n >= 4) {
        exceptSteps<Step4>(d, s, n, key);
    } else {
        for (uint32_t i = 0; i < n; ++i)
            if (s[i] != skip) d[i] = s[i];
    }
}

void copyExceptSse2(uint8_t* d, uint32_t dPitch, const uint8_t* s, uint32_t sPitch, uint32_t count,
                    uint32_t rows, uint8_t skip) {
    const __m128i key = _mm_set1_epi8(char(skip));
    for (uint32_t r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
        if (count < 16)
            exceptShort(d, s, count, skip, key);
        else
            exceptSteps<Step16>(d, s, count, key);
    }
}

// The conversion is bound by the 320 colour look-ups of a row and by taking their indices
// apart, not by memory: each plane's next eight bytes come as one 64-bit word whose bytes
// are taken off the bottom, and each colour is loaded straight into a vector register, where
// four of them are joined into one 16-byte store (a gather is slower than this on many
// processors).
inline __m128i colour(const RowPalette& pal, uint64_t word) {
    return _mm_cvtsi32_si128(int(pal.rgb[word & 0xFF]));
}

// Pixels 4x .. 4x + 3 from the low bytes of the four planes' words.
inline __m128i fourPixels(const RowPalette& pal, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(colour(pal, a), colour(pal, b)),
                              _mm_unpacklo_epi32(colour(pal, c), colour(pal, d)));
}

struct PlaneWords {
    uint64_t a, b, c, d;
    PlaneWords(const uint8_t* pa, const uint8_t* pb, const uint8_t* pc, const uint8_t* pd) {
        std::memcpy(&a, pa, 8), std::memcpy(&b, pb, 8);
        std::memcpy(&c, pc, 8), std::memcpy(&d, pd, 8);
    }
    void next(unsigned bits) { a >>= bits, b >>= bits, c >>= bits, d >>= bits; }
};

void renderRowSse2(const RowPalette& pal, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                   const uint8_t* d, uint32_t* out) {
    for (int x = 0; x < 80; x += 8) {
        PlaneWords w(a + x, b + x, c + x, d + x);
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j, w.next(8), out += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), fourPixels(pal, w.a, w.b, w.c, w.d));
    }
}

// ---------------------------------------------------------------------------------------
// AVX2
// ---------------------------------------------------------------------------------------
struct Step32 {
    static constexpr uint32_t kWidth = 32;
    __m256i v;
    __attribute__((target("avx2"))) Step32(const uint8_t* d, const uint8_t* s, const __m256i& key) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        v = _mm256_blendv_epi8(in, old, _mm256_cmpeq_epi8(in, key));
    }
    __attribute__((target("avx2"))) void put(uint8_t* d) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    }
};

__attribute__((target("avx2"))) void copyExceptAvx2(uint8_t* d, uint32_t dPitch, const uint8_t* s,
                                                    uint32_t sPitch, uint32_t count, uint32_t rows,
                                                    uint8_t skip) {
    const __m256i key = _mm256_set1_epi8(char(skip));
    const __m128i key16 = _mm256_castsi256_si128(key);
    for (uint32_t r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
        if (count < 16)
            exceptShort(d, s, count, skip, key16);
        else if (count < 32)
            exceptSteps<Step16>(d, s, count, key16);
        else
            exceptSteps<Step32>(d, s, count, key);
    }
}

// As the SSE2 form, eight pixels per 32-byte store.
__attribute__((target("avx2"))) void renderRowAvx2(const RowPalette& pal, const uint8_t* a,
                                                   const uint8_t* b, const uint8_t* c,
                                                   const uint8_t* d, uint32_t* out) {
    for (int x = 0; x < 80; x += 8) {
        PlaneWords w(a + x, b + x, c + x, d + x);
#pragma GCC unroll 4
        for (int j = 0; j < 8; j += 2, w.next(16), out += 8) {
            const __m128i low = fourPixels(pal, w.a, w.b, w.c, w.d);
            const __m128i high = fourPixels(pal, w.a >> 8, w.b >> 8, w.c >> 8, w.d >> 8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_set_m128i(high, low));
        }
    }
}

// ---------------------------------------------------------------------------------------
// AVX-512
// ---------------------------------------------------------------------------------------
// Masked moves: up to 64 bytes per step, the stored bytes chosen by the comparison's mask,
// so the destination is never read and nothing past the span is touched.
__attribute__((target("avx512f,avx512bw,bmi2"))) void copyExceptAvx512(
    uint8_t* d, uint32_t dPitch, const uint8_t* s, uint32_t sPitch, uint32_t count, uint32_t rows,
    uint8_t skip) {
    const __m512i key = _mm512_set1_epi8(char(skip));
    for (uint32_t r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
        uint8_t* to = d;
        const uint8_t* from = s;
        for (uint32_t n = count; n != 0;) {
            const uint32_t step = n < 64 ? n : 64;
            const __mmask64 live = step == 64 ? ~__mmask64(0) : _bzhi_u64(~0ull, step);
            const __m512i v = _mm512_maskz_loadu_epi8(live, from);
            _mm512_mask_storeu_epi8(to, _mm512_mask_cmpneq_epi8_mask(live, v, key), v);
            to += step, from += step, n -= step;
        }
    }
}

// 64 pixels per pass with byte permutes: sixteen bytes of each plane side by side are put
// in pixel order, each channel is looked up in its 256-byte table as two 128-byte halves
// chosen by the index's top bit, and the channels are interleaved into pixels.
//
// The permute also arranges the pixels so that the in-lane unpacks come out in order:
// byte q = 16 L + 4 g + j (lane L) takes pixel n = 16 g + 4 L + j, which comes from
// plane n mod 4, byte n / 4, at position 16 (n mod 4) + n / 4 of the loaded bytes.
struct PixelOrder {
    alignas(64) uint8_t at[64];
    constexpr PixelOrder() : at{} {
        for (int q = 0; q < 64; ++q) {
            const int lane = q / 16, group = q % 16 / 4, j = q % 4;
            const int n = 16 * group + 4 * lane + j;
            at[q] = uint8_t(16 * (n % 4) + n / 4);
        }
    }
};
constexpr PixelOrder kPixelOrder;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void renderRowAvx512(
    const RowPalette& pal, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
    uint32_t* out) {
    const __m512i order = _mm512_load_si512(kPixelOrder.at);
    const __m512i r0 = _mm512_load_si512(pal.red), r1 = _mm512_load_si512(pal.red + 64);
    const __m512i r2 = _mm512_load_si512(pal.red + 128), r3 = _mm512_load_si512(pal.red + 192);
    const __m512i g0 = _mm512_load_si512(pal.green), g1 = _mm512_load_si512(pal.green + 64);
    const __m512i g2 = _mm512_load_si512(pal.green + 128), g3 = _mm512_load_si512(pal.green + 192);
    const __m512i b0 = _mm512_load_si512(pal.blue), b1 = _mm512_load_si512(pal.blue + 64);
    const __m512i b2 = _mm512_load_si512(pal.blue + 128), b3 = _mm512_load_si512(pal.blue + 192);
    const __m512i zero = _mm512_setzero_si512();
    for (int x = 0; x < 80; x += 16) {
        __m512i bytes =
            _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)));
        bytes =
            _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)), 1);
        bytes =
            _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x)), 2);
        bytes =
            _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)), 3);
        const __m512i colour = _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, bytes);
        const __mmask64 upper = _mm512_movepi8_mask(colour);
        const __m512i red = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(r0, colour, r1),
                                                   _mm512_permutex2var_epi8(r2, colour, r3));
        const __m512i green =
            _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(g0, colour, g1),
                                   _mm512_permutex2var_epi8(g2, colour, g3));
        const __m512i blue = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(b0, colour, b1),
                                                    _mm512_permutex2var_epi8(b2, colour, b3));
        const __m512i bgLow = _mm512_unpacklo_epi8(blue, green),
                      bgHigh = _mm512_unpackhi_epi8(blue, green);
        const __m512i rLow = _mm512_unpacklo_epi8(red, zero),
                      rHigh = _mm512_unpackhi_epi8(red, zero);
        _mm512_storeu_si512(out, _mm512_unpacklo_epi16(bgLow, rLow));
        _mm512_storeu_si512(out + 16, _mm512_unpackhi_epi16(bgLow, rLow));
        _mm512_storeu_si512(out + 32, _mm512_unpacklo_epi16(bgHigh, rHigh));
        _mm512_storeu_si512(out + 48, _mm512_unpackhi_epi16(bgHigh, rHigh));
        out += 64;
    }
}

#endif

// ---------------------------------------------------------------------------------------
// The choice
// ---------------------------------------------------------------------------------------
struct Path {
    CopyExceptRect copy;
    RowRenderer row;
};

#if defined(__x86_64__) && defined(__GNUC__)
const Path kPaths[] = {{copyExceptPlain, renderRowPlain},
                       {copyExceptSse2, renderRowSse2},
                       {copyExceptAvx2, renderRowAvx2},
                       {copyExceptAvx512, renderRowAvx512}};
#else
const Path kPaths[] = {{copyExceptPlain, renderRowPlain}};
#endif

bool supported(VgaPath p) {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    switch (p) {
    case VgaPath::Plain:
    case VgaPath::Sse2: return true;
    case VgaPath::Avx2: return __builtin_cpu_supports("avx2");
    case VgaPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
    }
    return false;
#else
    return p == VgaPath::Plain;
#endif
}

VgaPath fastest() {
    for (VgaPath p : {VgaPath::Avx512, VgaPath::Avx2, VgaPath::Sse2})
        if (supported(p)) return p;
    return VgaPath::Plain;
}

VgaPath inUse = VgaPath::Plain;

}  // namespace

// The plain loops until start-up has asked the processor.
CopyExceptRect copyExceptRect = copyExceptPlain;
RowRenderer renderRow = renderRowPlain;

bool vgaPathSupported(VgaPath p) { return supported(p); }
VgaPath vgaPathInUse() { return inUse; }

void useVgaPath(VgaPath p) {
    if (!supported(p)) return;
    inUse = p;
    copyExceptRect = kPaths[size_t(p)].copy;
    renderRow = kPaths[size_t(p)].row;
}

namespace {
const bool chosen = (useVgaPath(fastest()), true);
}  // namespace
