#pragma once
// Four margins of a part, its padding or a slice. Values in a skin file are at 96 dots per
// inch and are scaled to the screen unless the element says Scale="false".

#include <cstdint>

class TSkinXmlNode;

class TBorderMargins
{
public:
    explicit TBorderMargins(bool defaultScale = true) : Scale(defaultScale), DefaultScale(defaultScale) {}

    // Attributes Left, Top, Right, Bottom and Scale.
    void Read(const TSkinXmlNode &node);

    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    bool Scale;
    bool DefaultScale;
};
