#pragma once
// The octree quantizer: a palette of at most maxColors - 1 averaged colours from the picture,
// then entry maxColors for the fully transparent pixels (opaque black).

#include "graphics/TQuantizer.h"

#include <memory>

class TOctree;

class TOctreeQuantizer : public TQuantizer
{
public:
    // Raises Exception for maxColors of 256 or more (or below 1) and colour bits outside 1..8.
    TOctreeQuantizer(int maxColors, int maxColorBits);
    ~TOctreeQuantizer() override;

    void CountPixel(uint32_t pixel) override;
    int PaletteIndexOf(uint32_t pixel, uint32_t &color) override;
    void FillPalette(std::vector<uint32_t> &palette) override;

    int MaxColors() const { return m_maxColors; }
    // Entries FillPalette filled from the picture's colours.
    int ColorsUsed() const { return m_colorsUsed; }

private:
    std::unique_ptr<TOctree> m_octree;
    int m_maxColors;
    int m_colorsUsed = 0;
};
