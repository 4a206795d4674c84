/*
 * Packs the channels, each expected in 0..255, into a pixel with full alpha and lets the quantizer
 * find its palette entry.
 */
#include "graphics/TOctreeColorLookup.h"

#include "graphics/TQuantizer.h"

int TOctreeColorLookup::NearestColor(int red, int green, int blue, uint32_t &color)
{
    const uint32_t pixel = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    return m_quantizer->PaletteIndexOf(pixel, color);
}
