#pragma once
// Per-pixel blending of 32-bit ARGB values and the blends of one device context onto another.
// The eight blend routines sit in a table filled at load from one of two sets: the plain set,
// or the processor set (four channels at once in 16-bit lanes) when the processor offers it.
// Both agree on the special cases; in between the processor set may differ by one step per
// channel, since it rounds one combined product instead of two.

#include "graphics/GraphicsTypes.h"

#include <cstdint>

struct TBlendRoutines
{
    uint32_t (*MixColors)(uint32_t x, uint32_t y, uint32_t weight);
    void (*MixColorsInPlace)(uint32_t x, uint32_t &y, uint32_t weight);
    uint32_t (*BlendColor)(uint32_t foreground, uint32_t background);
    void (*BlendColorInPlace)(uint32_t foreground, uint32_t &background);
    uint32_t (*BlendColorScaled)(uint32_t foreground, uint32_t background, uint32_t master);
    void (*BlendColorScaledInPlace)(uint32_t foreground, uint32_t &background, uint32_t master);
    void (*BlendRow)(const uint32_t *source, uint32_t *dest, int32_t count);
    void (*BlendRowScaled)(const uint32_t *source, uint32_t *dest, int32_t count, uint32_t master);
};

enum class TBlendSet { Plain, Processor };

// The routines in use.
const TBlendRoutines &BlendRoutines();
TBlendSet ActiveBlendSet();
// What the processor check at load picks.
TBlendSet DetectBlendSet();
// For tests: switch to either set (the processor set works on any processor here).
void UseBlendSet(TBlendSet set);

inline uint32_t MixColors(uint32_t x, uint32_t y, uint32_t weight) { return BlendRoutines().MixColors(x, y, weight); }
inline void MixColorsInPlace(uint32_t x, uint32_t &y, uint32_t weight) { BlendRoutines().MixColorsInPlace(x, y, weight); }
inline uint32_t BlendColor(uint32_t f, uint32_t b) { return BlendRoutines().BlendColor(f, b); }
inline void BlendColorInPlace(uint32_t f, uint32_t &b) { BlendRoutines().BlendColorInPlace(f, b); }
inline uint32_t BlendColorScaled(uint32_t f, uint32_t b, uint32_t m) { return BlendRoutines().BlendColorScaled(f, b, m); }
inline void BlendColorScaledInPlace(uint32_t f, uint32_t &b, uint32_t m) { BlendRoutines().BlendColorScaledInPlace(f, b, m); }
inline void BlendRow(const uint32_t *s, uint32_t *d, int32_t n) { BlendRoutines().BlendRow(s, d, n); }
inline void BlendRowScaled(const uint32_t *s, uint32_t *d, int32_t n, uint32_t m) { BlendRoutines().BlendRowScaled(s, d, n, m); }

// The blend function of the platform's alpha-blend call: bits 16-23 the constant alpha, bits
// 24-31 the alpha format.
constexpr uint8_t AC_SRC_ALPHA = 1;
constexpr uint32_t MakeBlendFunction(uint8_t constantAlpha, uint8_t alphaFormat)
{
    return (uint32_t(alphaFormat) << 24) | (uint32_t(constantAlpha) << 16);
}

// Blends a source area onto a destination area, stretching (nearest pixel) when the sizes
// differ. True on success; an empty width or height draws nothing and succeeds.
bool AlphaBlendDC(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                  int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                  uint32_t blendFunction);
// Stretches a source area onto a destination area, leaving the destination where the source has
// the transparent colour (a framework colour; the pixels' alpha is not compared).
bool TransparentStretchDC(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                          int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                          TColor transparentColor);
