#pragma once
// Finds the palette entry for a colour.

#include "framework/TObject.h"

#include <cstdint>

class TColorLookup : public TObject
{
public:
    TColorLookup();
    ~TColorLookup() override;
    // The palette index for an opaque colour, and that entry's colour.
    virtual int NearestColor(int red, int green, int blue, uint32_t &color) = 0;
};
