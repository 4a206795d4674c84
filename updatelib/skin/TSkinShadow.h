#pragma once
// The shadow of a state's text or shape.

#include "skin/SkinValues.h"

class TSkinXmlNode;

class TSkinShadow
{
public:
    // Attributes style, X, Y, X2, Y2, Color and Color2.
    void Read(const TSkinXmlNode &node);
    // A shadow without an offset draws nothing.
    bool Counts() const { return X != 0 || Y != 0; }

    int32_t X = 0;
    int32_t Y = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    TColor Color = clNone;
    TColor Color2 = clNone;
    int32_t Style = 0;
};
