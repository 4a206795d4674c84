/*
 * The caller passes a row through DitherPixel, then calls StartNextRow.
 */
#include "graphics/TDitherEngine.h"

#include "graphics/TColorLookup.h"

TDitherEngine::TDitherEngine(int width, TColorLookup *lookup) : m_width(width), m_lookup(lookup) {}

TDitherEngine::~TDitherEngine() = default;

int TDitherEngine::DitherPixel(uint32_t pixel, uint32_t &color)
{
    const int index = m_lookup->NearestColor(int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF), color);
    m_column += m_direction;
    return index;
}

void TDitherEngine::StartNextRow()
{
    // With width 4, a left-to-right row ends at column 4 and the next starts at 3.
    m_direction = -m_direction;
    m_column = m_direction > 0 ? 0 : m_width - 1;
}
