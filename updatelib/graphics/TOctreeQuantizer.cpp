/*
 * Puts an octree behind the quantizer interface: CountPixel feeds it, FillPalette reduces it to a
 * palette, and PaletteIndexOf searches it. The search relies on the numbering that FillPalette
 * causes, so the calls must come in that order.
 */
#include "graphics/TOctreeQuantizer.h"

#include "framework/Exception.h"
#include "graphics/TOctree.h"

// The base class gets false because the tree needs the counting pass before there is a palette.
TOctreeQuantizer::TOctreeQuantizer(int maxColors, int maxColorBits) : TQuantizer(false), m_maxColors(maxColors)
{
    if (maxColors >= 256)
        throw Exception("The number of colors should be less than 256");
    // Entry maxColors of the palette is written, so a count below 1 has no valid place.
    if (maxColors < 1)
        throw Exception("The number of colors should be at least 1");
    if (maxColorBits < 1 || maxColorBits > 8)
        throw Exception("This should be between 1 and 8");
    m_octree = std::make_unique<TOctree>(maxColorBits);
}

TOctreeQuantizer::~TOctreeQuantizer() = default;

void TOctreeQuantizer::CountPixel(uint32_t pixel)
{
    m_octree->AddColor(pixel);
}

int TOctreeQuantizer::PaletteIndexOf(uint32_t pixel, uint32_t &color)
{
    // Only alpha 0 bypasses the tree; any other alpha is ignored, as the nodes read just the three
    // colour channels.
    if ((pixel >> 24) == 0) {
        color = 0xFF000000u;
        return m_maxColors;
    }
    return m_octree->FindPaletteIndex(pixel, color);
}

void TOctreeQuantizer::FillPalette(std::vector<uint32_t> &palette)
{
    // With maxColors 255, up to 254 colours fill entries 0..253, and entry 255 is set to black
    // below.
    const std::vector<uint32_t> colors = m_octree->CollectPalette(m_maxColors - 1);
    if (palette.size() < size_t(m_maxColors) + 1)
        palette.resize(size_t(m_maxColors) + 1, 0xFF000000u);
    m_colorsUsed = int(colors.size());
    for (size_t i = 0; i < colors.size() && i < palette.size(); ++i)
        palette[i] = colors[i];
    palette[size_t(m_maxColors)] = 0xFF000000u;
}
