#pragma once
// A bitmap: width × height pixels of 32-bit ARGB whatever its nominal depth, stored top-down or
// bottom-up like a DIB. Bitmaps of a depth below 32 bits carry no alpha: every pixel written
// into them gets alpha 0, which is what a 32-bit read of such a bitmap gives on the platform.
// Indexed depths keep a palette beside the pixels for the picture layer; the pixels hold the
// colours, not the indexes.

#include "graphics/GraphicsTypes.h"

#include <cstdint>
#include <vector>

class TDIBSection
{
public:
    // bitsPerPixel: 1, 4, 8, 16, 24 or 32. A device-dependent bitmap (one made compatible with
    // a device rather than as a DIB section) answers IsDIB false.
    TDIBSection(int32_t width, int32_t height, int bitsPerPixel = 32, bool bottomUp = false,
                bool isDIB = true);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    bool BottomUp() const { return m_bottomUp; }
    bool IsDIB() const { return m_isDIB; }
    bool HasAlpha() const { return m_bitsPerPixel == 32; }

    // Row y counted from the top of the picture, whatever the storage order.
    uint32_t *ScanLine(int32_t y);
    const uint32_t *ScanLine(int32_t y) const;
    // The storage itself, first stored row first, and the distance between rows in pixels:
    // negative for a bottom-up bitmap walked from its top row.
    uint32_t *Bits() { return m_bits.data(); }
    int32_t RowStride() const { return m_bottomUp ? -m_width : m_width; }

    uint32_t Pixel(int32_t x, int32_t y) const;
    // Out-of-range writes are dropped; below 32 bits the alpha is cleared.
    void SetPixel(int32_t x, int32_t y, uint32_t pixel);
    void Fill(uint32_t pixel);

    std::vector<uint32_t> &Palette() { return m_palette; }
    const std::vector<uint32_t> &Palette() const { return m_palette; }

private:
    int32_t m_width;
    int32_t m_height;
    int m_bitsPerPixel;
    bool m_bottomUp;
    bool m_isDIB;
    std::vector<uint32_t> m_bits;
    std::vector<uint32_t> m_palette;
};
