#pragma once
// Walks the rows of a picture in serpentine order (left to right, then right to left) and picks
// a palette entry for each pixel. This base class diffuses no error.

#include "framework/TObject.h"

#include <cstdint>

class TColorLookup;

class TDitherEngine : public TObject
{
public:
    TDitherEngine(int width, TColorLookup *lookup);
    ~TDitherEngine() override;

    // The palette index for the pixel at the current column, and that entry's colour; moves
    // to the next column.
    virtual int DitherPixel(uint32_t pixel, uint32_t &color);
    // Turns around for the next row.
    virtual void StartNextRow();

    int Direction() const { return m_direction; }
    int Column() const { return m_column; }
    int Width() const { return m_width; }

protected:
    int m_direction = 1;
    int m_column = 0;
    int m_width;
    TColorLookup *m_lookup; // not owned
};
