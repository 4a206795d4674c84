#pragma once
// The brush a state fills with.

#include "skin/SkinValues.h"

class TSkinXmlNode;

class TSkinBrush
{
public:
    // Attributes Color and Style.
    void Read(const TSkinXmlNode &node);

    TColor Color = clNone;
    int32_t Style = 0;
};
