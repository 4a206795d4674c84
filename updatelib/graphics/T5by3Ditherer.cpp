/*
 * Turns true-colour pixels into palette indexes and passes each channel's colour error on to
 * pixels not yet drawn. DitherPixel adds the error stored at the cursor, asks the lookup for an
 * entry and lets SpreadError distribute the difference. StartNextRow must run between rows so that
 * the stored errors move up by one.
 */
#include "graphics/T5by3Ditherer.h"

#include "graphics/TColorLookup.h"

#include <algorithm>
#include <utility>

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup *lookup) : TDitherEngine(width, lookup), m_cursor(2)
{
    for (auto &channel : m_rows)
        for (auto &row : channel)
            row.assign(size_t(width) + 4, 0);
}

T5by3Ditherer::~T5by3Ditherer() = default;

int32_t &T5by3Ditherer::At(int channel, int row, int offset)
{
    return m_rows[channel][row][size_t(m_cursor + offset)];
}

int32_t T5by3Ditherer::Error(int channel, int row, int column) const
{
    return m_rows[channel][row][size_t(column + 2)];
}

int T5by3Ditherer::DitherPixel(uint32_t pixel, uint32_t &color)
{
    const int half = m_divisor / 2;
    int value[3] = {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
    // With a divisor of 16, a stored 40 adds (40 + 8) / 16 = 3.
    for (int c = 0; c < 3; ++c)
        value[c] = std::clamp(value[c] + (At(c, 0, 0) + half) / m_divisor, 0, 255);
    const int index = m_lookup->NearestColor(value[0], value[1], value[2], color);
    const int chosen[3] = {int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF)};
    // The error is taken from the clamped value, so the part cut off is not passed on.
    for (int c = 0; c < 3; ++c)
        SpreadError(c, value[c] - chosen[c]);
    m_cursor += m_direction;
    m_column += m_direction;
    return index;
}

void T5by3Ditherer::StartNextRow()
{
    for (auto &channel : m_rows) {
        // The used row is cleared and ends up last after the two swaps, ready to collect errors
        // for the new row after next.
        std::fill(channel[0].begin(), channel[0].end(), 0);
        std::swap(channel[0], channel[1]);
        std::swap(channel[1], channel[2]);
    }
    TDitherEngine::StartNextRow();
    // Direction and column are read after the base call, which may change them.
    m_twiceDirection = 2 * m_direction;
    m_cursor = m_column + 2;
}
