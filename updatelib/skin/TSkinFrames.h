#pragma once
// Which sides of a state's frame are drawn: all of them until a Frame element names some.

class TSkinXmlNode;

class TSkinFrames
{
public:
    // Attributes left, top, right and bottom; a side not named is not drawn.
    void Read(const TSkinXmlNode &node);

    bool Left = true;
    bool Top = true;
    bool Right = true;
    bool Bottom = true;
};
