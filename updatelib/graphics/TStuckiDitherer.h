#pragma once
// Stucki's weights (sum 42):
//                 x    8   4
//         2   4   8    4   2
//         1   2   4    2   1
// mirrored on rows walked right to left.

#include "graphics/T5by3Ditherer.h"

class TStuckiDitherer : public T5by3Ditherer
{
public:
    TStuckiDitherer(int width, TColorLookup *lookup);

protected:
    void SpreadError(int channel, int32_t error) override;
};
