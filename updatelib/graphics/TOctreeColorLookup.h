#pragma once
// Colour look-up through a quantizer's palette.

#include "graphics/TColorLookup.h"

class TQuantizer;

class TOctreeColorLookup : public TColorLookup
{
public:
    explicit TOctreeColorLookup(TQuantizer *quantizer) : m_quantizer(quantizer) {}
    int NearestColor(int red, int green, int blue, uint32_t &color) override;

private:
    TQuantizer *m_quantizer; // not owned
};
