#include "graphics/ColorBlend.h"

#include "StavixUnits.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- plain set ----

uint32_t PlainMix(uint32_t x, uint32_t y, uint32_t w)
{
    if (w >= 255)
        return x;
    if (w == 0)
        return y;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t xc = (x >> shift) & 0xFF, yc = (y >> shift) & 0xFF;
        const uint32_t c = ((xc * w + 128) >> 8) + ((yc * (255 - w) + 128) >> 8);
        result |= (c & 0xFF) << shift;
    }
    return result;
}

// The special cases are shared by both sets; only the mix differs.
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
uint32_t Blend(uint32_t f, uint32_t b)
{
    const uint32_t alpha = f >> 24;
    if (alpha == 0)
        return b;
    if (alpha == 255)
        return f;
    return Mix(f, b, alpha);
}

template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
uint32_t BlendScaled(uint32_t f, uint32_t b, uint32_t master)
{
    const uint32_t alpha = f >> 24;
    if (alpha == 0)
        return b;
    const uint32_t a = ((master & 0xFF) + 1) * alpha;
    if (a < 256)
        return b;
    return Mix(f, b, a >> 8);
}

template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void MixInPlace(uint32_t x, uint32_t &y, uint32_t w) { y = Mix(x, y, w); }
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void BlendInPlace(uint32_t f, uint32_t &b) { b = Blend<Mix>(f, b); }
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void BlendScaledInPlace(uint32_t f, uint32_t &b, uint32_t m) { b = BlendScaled<Mix>(f, b, m); }
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void Row(const uint32_t *s, uint32_t *d, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        d[i] = Blend<Mix>(s[i], d[i]);
}
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void RowScaled(const uint32_t *s, uint32_t *d, int32_t n, uint32_t m)
{
    for (int32_t i = 0; i < n; ++i)
        d[i] = BlendScaled<Mix>(s[i], d[i], m);
}

// ---- processor set ----

// 256 entries of four 16-bit lanes, entry i holding i in each; entry 128 is the rounding bias.
// The block is allocated with room to align it to 8 bytes inside.
constexpr size_t kTableBlock = 256 * 8 + 8;
void *g_tableBlock = nullptr;
const uint16_t *g_table = nullptr;

void AllocateTable()
{
    if (g_tableBlock)
        return;
    g_tableBlock = std::malloc(kTableBlock);
    if (!g_tableBlock)
        throw std::bad_alloc();
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(g_tableBlock) + 7) & ~uintptr_t(7);
    uint16_t *table = reinterpret_cast<uint16_t *>(aligned);
    for (int i = 0; i < 256; ++i)
        for (int lane = 0; lane < 4; ++lane)
            table[i * 4 + lane] = uint16_t(i);
    g_table = table;
}

void FreeTable()
{
    std::free(g_tableBlock);
    g_tableBlock = nullptr;
    g_table = nullptr;
}

// Per channel ((F - B) × A + B × 256 + 128) >> 8. The true value lies in 0..65408, so the
// 16-bit lanes may wrap on the way and still end exact.
uint32_t LaneMix(uint32_t x, uint32_t y, uint32_t w)
{
    if (w >= 255)
        return x;
    if (w == 0)
        return y;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(x)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(y)), zero);
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(g_table + w * 4));
    const __m128i bias = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(g_table + 128 * 4));
    __m128i r = _mm_mullo_epi16(_mm_sub_epi16(f, b), a);
    r = _mm_add_epi16(r, _mm_slli_epi16(b, 8));
    r = _mm_add_epi16(r, bias);
    r = _mm_srli_epi16(r, 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
#else
    const uint16_t *a = g_table + w * 4;
    const uint16_t bias = g_table[128 * 4];
    uint32_t result = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int shift = lane * 8;
        const int f = int((x >> shift) & 0xFF), b = int((y >> shift) & 0xFF);
        const uint16_t v = uint16_t((f - b) * a[lane] + b * 256 + bias);
        result |= uint32_t(v >> 8) << shift;
    }
    return result;
#endif
}

const TBlendRoutines kPlainSet = {
    &PlainMix, &MixInPlace<PlainMix>, &Blend<PlainMix>, &BlendInPlace<PlainMix>,
    &BlendScaled<PlainMix>, &BlendScaledInPlace<PlainMix>, &Row<PlainMix>, &RowScaled<PlainMix>,
};
const TBlendRoutines kProcessorSet = {
    &LaneMix, &MixInPlace<LaneMix>, &Blend<LaneMix>, &BlendInPlace<LaneMix>,
    &BlendScaled<LaneMix>, &BlendScaledInPlace<LaneMix>, &Row<LaneMix>, &RowScaled<LaneMix>,
};

// Plain data: the table is usable before load and after unload (with the plain set).
TBlendRoutines g_routines = kPlainSet;
TBlendSet g_set = TBlendSet::Plain;

void InitColorBlend()
{
    UseBlendSet(DetectBlendSet());
}

void DoneColorBlend()
{
    g_routines = kPlainSet;
    g_set = TBlendSet::Plain;
    FreeTable();
}

// Without per-pixel alpha: per channel dest + ((src - dest) × alpha) >> 8, saturated.
void ConstantAlphaRow(const uint32_t *s, uint32_t *d, int32_t n, uint32_t alpha)
{
    for (int32_t i = 0; i < n; ++i) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int sc = int((s[i] >> shift) & 0xFF), dc = int((d[i] >> shift) & 0xFF);
            const int c = std::clamp(dc + (((sc - dc) * int(alpha)) >> 8), 0, 255);
            result |= uint32_t(c) << shift;
        }
        d[i] = result;
    }
}

bool IsDIB32(HDC dc)
{
    return dc->Bitmap()->IsDIB() && dc->Bitmap()->BitsPerPixel() == 32;
}

bool AlphaBlendStretched(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                         int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                         uint32_t blendFunction)
{
    try {
        TDIBSection under(width, height), over(width, height);
        TDeviceContext underDC(&under), overDC(&over);
        if (!BitBlt(&underDC, 0, 0, width, height, dest, x, y) ||
            !StretchBlt(&overDC, 0, 0, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight))
            return false;
        if (!AlphaBlendDC(&underDC, 0, 0, width, height, &overDC, 0, 0, width, height, blendFunction))
            return false;
        return BitBlt(dest, x, y, width, height, &underDC, 0, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

STAVIX_UNIT(ColorBlend, 710, &InitColorBlend, &DoneColorBlend);

const TBlendRoutines &BlendRoutines()
{
    return g_routines;
}

TBlendSet ActiveBlendSet()
{
    return g_set;
}

TBlendSet DetectBlendSet()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const unsigned family = (eax >> 8) & 0xF;
        if (family > 4 && (edx & (1u << 23)))
            return TBlendSet::Processor;
    }
#endif
    return TBlendSet::Plain;
}

void UseBlendSet(TBlendSet set)
{
    if (set == TBlendSet::Processor) {
        AllocateTable();
        g_routines = kProcessorSet;
    } else {
        g_routines = kPlainSet;
        FreeTable();
    }
    g_set = set;
}

bool AlphaBlendDC(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                  int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                  uint32_t blendFunction)
{
    if (width == 0 || height == 0)
        return true;
    if (!dest || !source || !dest->Bitmap() || !source->Bitmap() || width < 0 || height < 0 ||
        sourceWidth < 0 || sourceHeight < 0)
        return false;
    if (width != sourceWidth || height != sourceHeight || !IsDIB32(dest) || !IsDIB32(source))
        return AlphaBlendStretched(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                                   sourceHeight, blendFunction);

    const uint32_t constantAlpha = (blendFunction >> 16) & 0xFF;
    const bool perPixel = ((blendFunction >> 24) & 0xFF) == AC_SRC_ALPHA;
    TDIBSection *db = dest->Bitmap();
    const TDIBSection *sb = source->Bitmap();
    // Device positions of the two areas.
    const int32_t dx0 = x - dest->WindowOrigin().X, dy0 = y - dest->WindowOrigin().Y;
    const int32_t sx0 = sourceX - source->WindowOrigin().X, sy0 = sourceY - source->WindowOrigin().Y;
    // Columns 0..width-1 narrowed to what lies inside both bitmaps and the destination clip.
    TRect writable{0, 0, db->Width(), db->Height()};
    if (dest->HasClip())
        writable = IntersectRect(writable, dest->ClipRect());
    const int32_t i0 = std::max({0, writable.Left - dx0, -sx0});
    const int32_t i1 = std::min({width, writable.Right - dx0, sb->Width() - sx0});
    if (i1 <= i0)
        return true;
    for (int32_t j = 0; j < height; ++j) {
        const int32_t dy = dy0 + j, sy = sy0 + j;
        if (dy < writable.Top || dy >= writable.Bottom || sy < 0 || sy >= sb->Height())
            continue;
        const uint32_t *s = sb->ScanLine(sy) + sx0 + i0;
        uint32_t *d = db->ScanLine(dy) + dx0 + i0;
        if (perPixel && constantAlpha == 255)
            BlendRow(s, d, i1 - i0);
        else if (perPixel)
            BlendRowScaled(s, d, i1 - i0, constantAlpha);
        else
            ConstantAlphaRow(s, d, i1 - i0, constantAlpha);
    }
    return true;
}

bool TransparentStretchDC(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                          int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                          TColor transparentColor)
{
    if (!dest || !source || !dest->Bitmap() || !source->Bitmap() || width < 0 || height < 0 ||
        sourceWidth < 0 || sourceHeight < 0)
        return false;
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0)
        return true;
    try {
        std::unique_ptr<TDIBSection> copy(CreateCompatibleBitmap(sourceWidth, sourceHeight));
        TDeviceContext copyDC(copy.get());
        if (!BitBlt(&copyDC, 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY))
            return false;
        // The mask holds all ones where the key colour is, so AND keeps the destination there;
        // the copy is black there, so OR adds nothing.
        TDIBSection mask(sourceWidth, sourceHeight);
        const TColor key = transparentColor & 0xFFFFFF;
        for (int32_t j = 0; j < sourceHeight; ++j) {
            uint32_t *c = copy->ScanLine(j);
            uint32_t *m = mask.ScanLine(j);
            for (int32_t i = 0; i < sourceWidth; ++i) {
                if (PixelToColor(c[i]) == key) {
                    m[i] = 0xFFFFFFFFu;
                    c[i] = 0;
                }
            }
        }
        TDIBSection stretchedMask(width, height), stretchedCopy(width, height);
        TDeviceContext maskDC(&mask), smDC(&stretchedMask), scDC(&stretchedCopy);
        smDC.SetStretchMode(COLORONCOLOR);
        scDC.SetStretchMode(COLORONCOLOR);
        StretchBlt(&smDC, 0, 0, width, height, &maskDC, 0, 0, sourceWidth, sourceHeight);
        StretchBlt(&scDC, 0, 0, width, height, &copyDC, 0, 0, sourceWidth, sourceHeight);
        return BitBlt(dest, x, y, width, height, &smDC, 0, 0, SRCAND) &&
               BitBlt(dest, x, y, width, height, &scDC, 0, 0, SRCPAINT);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
