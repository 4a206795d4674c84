#pragma once
// The frames of an animated state: how many, how long each shows (in the animator's units) and
// whether they sit side by side or one below the other in the picture.

#include <cstdint>

class TSkinXmlNode;

class TSkinAnimation
{
public:
    // Attributes FrameCount, FrameDelay and Arrange.
    void Read(const TSkinXmlNode &node);

    int32_t FrameCount = 1;
    int32_t FrameDelay = 10;
    bool Horizontal = true;
};
