/*
 * Adds the error to twelve neighbours as whole-number multiples, undivided, and sets the divisor
 * to the sum of the weights. An error of 3 puts 24 on the next pixel and 126 = 3 * 42 on all of
 * them together.
 */
#include "graphics/TStuckiDitherer.h"

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup *lookup) : T5by3Ditherer(width, lookup)
{
    m_divisor = 42;
}

void TStuckiDitherer::SpreadError(int channel, int32_t e)
{
    if (e == 0)
        return;
    // The signed steps mirror the pattern, so the error runs ahead in the walking direction.
    const int d = m_direction, d2 = m_twiceDirection;
    At(channel, 0, d) += 8 * e;
    At(channel, 0, d2) += 4 * e;
    At(channel, 1, -d2) += 2 * e;
    At(channel, 1, -d) += 4 * e;
    At(channel, 1, 0) += 8 * e;
    At(channel, 1, d) += 4 * e;
    At(channel, 1, d2) += 2 * e;
    At(channel, 2, -d2) += 1 * e;
    At(channel, 2, -d) += 2 * e;
    At(channel, 2, 0) += 4 * e;
    At(channel, 2, d) += 2 * e;
    At(channel, 2, d2) += 1 * e;
}
