#pragma once
// Error diffusion over a 5 × 3 neighbourhood: the pixel's own row and the two below, two
// columns to either side. Each channel keeps three error rows (current, next, after next) of
// width + 4 entries, index -2 to width + 1, so the spread never needs a bounds check. Errors
// are stored multiplied by their weights and divided by the divisor when they are used.

#include "graphics/TDitherEngine.h"

#include <vector>

class T5by3Ditherer : public TDitherEngine
{
public:
    T5by3Ditherer(int width, TColorLookup *lookup);
    ~T5by3Ditherer() override;

    int DitherPixel(uint32_t pixel, uint32_t &color) override;
    void StartNextRow() override;

    // The stored error of a channel (0 red, 1 green, 2 blue) in a row (0 current, 1 next,
    // 2 after next) at a column (-2 .. width + 1).
    int32_t Error(int channel, int row, int column) const;
    int Divisor() const { return m_divisor; }

protected:
    // Hands a channel's error at the cursor to its neighbours.
    virtual void SpreadError(int channel, int32_t error) = 0;
    // The entry of a row at an offset from the cursor.
    int32_t &At(int channel, int row, int offset);

    int m_divisor = 1;
    int m_twiceDirection = 2;

private:
    std::vector<int32_t> m_rows[3][3];
    int m_cursor; // storage index of the current column
};
