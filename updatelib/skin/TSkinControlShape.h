#pragma once
// The outline of a control: a rectangle, a rounded rectangle with its corner size, an ellipse.

#include <cstdint>

class TSkinXmlNode;

class TSkinControlShape
{
public:
    // Attribute type, and width and height for a rounded rectangle.
    void Read(const TSkinXmlNode &node);

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Type = 0;
};
