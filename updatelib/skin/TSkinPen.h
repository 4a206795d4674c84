#pragma once
// The pen a state draws its outline with.

#include "skin/SkinValues.h"

class TSkinXmlNode;

class TSkinPen
{
public:
    // Attributes Color, Style and Width.
    void Read(const TSkinXmlNode &node);

    int32_t Style = 0;
    int32_t Width = 1;
    TColor Color = clNone;
};
