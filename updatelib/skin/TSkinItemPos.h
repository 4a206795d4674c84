#pragma once
// Where a part sits in its control: a relative-position code and the coordinates it uses.

#include <cstdint>

class TSkinXmlNode;

class TSkinItemPos
{
public:
    // Attributes RelPos, Scale, X, Y, X2, Y2, Width and Height of the element.
    void Read(const TSkinXmlNode &node);

    int32_t RelPos = 9;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Scale = true;
};
