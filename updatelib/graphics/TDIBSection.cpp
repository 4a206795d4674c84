/*
 * Holds the pixels in one zero-filled array and maps picture rows to storage rows. Pixel and
 * SetPixel check their coordinates before using ScanLine, which checks nothing itself.
 */
#include "graphics/TDIBSection.h"

#include <algorithm>

// The array is sized from the clamped members, so a negative size gives an empty bitmap.
TDIBSection::TDIBSection(int32_t width, int32_t height, int bitsPerPixel, bool bottomUp, bool isDIB)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_bitsPerPixel(bitsPerPixel),
      m_bottomUp(bottomUp), m_isDIB(isDIB), m_bits(size_t(m_width) * size_t(m_height), 0)
{
}

uint32_t *TDIBSection::ScanLine(int32_t y)
{
    // With 4 rows stored bottom-up, y = 0 maps to row 3.
    const int32_t row = m_bottomUp ? m_height - 1 - y : y;
    return m_bits.data() + size_t(row) * size_t(m_width);
}

const uint32_t *TDIBSection::ScanLine(int32_t y) const
{
    const int32_t row = m_bottomUp ? m_height - 1 - y : y;
    return m_bits.data() + size_t(row) * size_t(m_width);
}

uint32_t TDIBSection::Pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return ScanLine(y)[x];
}

void TDIBSection::SetPixel(int32_t x, int32_t y, uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    ScanLine(y)[x] = HasAlpha() ? pixel : (pixel & 0x00FFFFFFu);
}

void TDIBSection::Fill(uint32_t pixel)
{
    std::fill(m_bits.begin(), m_bits.end(), HasAlpha() ? pixel : (pixel & 0x00FFFFFFu));
}
